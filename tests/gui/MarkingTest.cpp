// The cipher pane marks the characters that a conversion leaves as they are: which ones, only
// those in view, following the text, and never touching the document, its undo history or the
// caret.
#include <QApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "GuiTestSupport.h"
#include "app/CipherApp.h"
#include "app/CipherDlg.h"
#include "app/PassThroughMarker.h"
#include "codec/PassThrough.h"

using Ranges = std::vector<std::pair<int, int>>;  // start, length

namespace {

// A mix of what is enciphered (kana, ASCII, symbols) and what passes through (kanji, full-width
// digits and letters, half-width katakana, a character beyond the BMP), with blanks and line
// breaks between them.
const QString kSample = QStringLiteral(
    "かなABC 漢字１２ｶﾀｶﾅ😀。\n"
    "東京は晴れ　２０２６年\t終\n"
    "\n"
    "ＡＢＣと😀😀 end");

// The main window, shown, with a marker on its cipher pane. Attach hands back the window's own
// marker when the window already has one.
class Window {
public:
    Window() {
        if (!m_dlg.Create()) return;
        m_dlg.show();
        if (!QTest::qWaitForWindowExposed(&m_dlg)) return;
        m_pane = guitest::Pane(m_dlg, IDC_EDIT_RIGHT);
        if (PassThroughMarker::Attach(m_pane) == nullptr) m_pane = nullptr;
    }
    QPlainTextEdit* pane() const { return m_pane; }

private:
    CCipherDlg m_dlg;
    QPlainTextEdit* m_pane = nullptr;
};

void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The pane's marks in order; every extra selection must be one, with the mark's look.
Ranges Marks(const QPlainTextEdit* pane, bool* allLookRight = nullptr) {
    const QColor colour = PassThroughMarker::MarkColour(pane->palette());
    Ranges marks;
    bool right = true;
    for (const QTextEdit::ExtraSelection& selection : pane->extraSelections()) {
        right = right && selection.format.foreground().color() == colour &&
                selection.format.fontUnderline() && selection.cursor.hasSelection();
        marks.emplace_back(selection.cursor.selectionStart(),
                           selection.cursor.selectionEnd() - selection.cursor.selectionStart());
    }
    std::sort(marks.begin(), marks.end());
    if (allLookRight) *allLookRight = right;
    return marks;
}

Ranges Runs(const QString& text) {
    Ranges runs;
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    for (const kakuren::PassThroughRun& run : kakuren::PassThroughRuns(units))
        runs.emplace_back(int(run.start), int(run.length));
    return runs;
}

std::vector<bool> Covered(const Ranges& ranges, int size) {
    std::vector<bool> covered(std::size_t(size), false);
    for (const auto& [start, length] : ranges)
        for (int i = start; i < start + length && i < size; ++i) covered[std::size_t(i)] = true;
    return covered;
}

QStringList Pieces(const QString& text, const Ranges& ranges) {
    QStringList pieces;
    for (const auto& [start, length] : ranges) pieces << text.mid(start, length);
    return pieces;
}

// Whether each character of [from, to) has any part on screen, from the caret rectangle in
// front of it, widened by `slack` pixels above and below.
std::vector<bool> InView(const QPlainTextEdit* pane, int from, int to, int slack) {
    const QRect view = pane->viewport()->rect().adjusted(0, -slack, 0, slack);
    std::vector<bool> seen(std::size_t(to - from), false);
    QTextCursor cursor(pane->document());
    for (int p = from; p < to; ++p) {
        cursor.setPosition(p);
        seen[std::size_t(p - from)] = pane->cursorRect(cursor).intersects(view);
    }
    return seen;
}

// What the user sees marked is exactly what passes through, and no mark lies beyond the lines
// in view (a line's height of slack for a line that ends just outside). The view is looked for
// around the marks; what shows of the text is one stretch, so with both ends of the stretch
// looked at out of view, the view lies inside it.
void CheckMarksFollowTheView(const QPlainTextEdit* pane) {
    const QString text = pane->toPlainText();
    const int size = int(text.size());
    bool lookRight = false;
    const Ranges marks = Marks(pane, &lookRight);
    QVERIFY(lookRight);
    QVERIFY(!marks.empty());
    const int from = std::max(0, marks.front().first - 3000);
    const int to = std::min(size, marks.back().first + marks.back().second + 3000);
    const std::vector<bool> marked = Covered(marks, size);
    const std::vector<bool> passes = Covered(Runs(text), size);
    const std::vector<bool> visible = InView(pane, from, to, 0);
    const std::vector<bool> near = InView(pane, from, to, pane->fontMetrics().lineSpacing());
    QVERIFY(std::count(visible.begin(), visible.end(), true) > 0);
    QVERIFY(from == 0 || !visible.front());
    QVERIFY(to == size || !visible.back());
    for (int p = from; p < to; ++p) {
        const auto i = std::size_t(p);
        const auto v = std::size_t(p - from);
        if (visible[v] && passes[i] != marked[i])
            QFAIL(qPrintable(QStringLiteral("character %1 in view is %2marked")
                                 .arg(p)
                                 .arg(marked[i] ? "" : "not ")));
        if (marked[i] && !(passes[i] && near[v]))
            QFAIL(qPrintable(QStringLiteral("character %1 out of view is marked").arg(p)));
    }
}

// The document's own character formats are the same everywhere, with neither colour nor
// underline, and its blocks carry no extra formats.
bool DocumentIsPlain(const QTextDocument* document) {
    const QTextCharFormat first = document->begin().charFormat();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!block.layout()->formats().isEmpty()) return false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format != first || format.fontUnderline() ||
                format.hasProperty(QTextFormat::ForegroundBrush))
                return false;
        }
    }
    return true;
}

double Luminance(const QColor& colour) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

class MarkingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Window> m_window;

    // The marked pane of a new main window, shown; null when the window could not give one.
    QPlainTextEdit* newPane() {
        m_window = std::make_unique<Window>();
        return m_window->pane();
    }

private slots:
    void cleanup() { m_window.reset(); }

    // A text that fits the pane: the marks are exactly the runs of what passes through, each
    // coloured and underlined, and marking leaves the document, the undo history and the caret
    // alone.
    void marksAreThePassThroughRunsAndNothingElseChanges() {
        QPlainTextEdit* pane = newPane();
        QVERIFY(pane != nullptr);
        pane->setFocus();
        guitest::TypeText(pane, kSample);
        QCOMPARE(pane->toPlainText(), kSample);
        const int undoSteps = pane->document()->availableUndoSteps();
        QTextCursor caret = pane->textCursor();
        caret.setPosition(3);
        caret.setPosition(9, QTextCursor::KeepAnchor);
        pane->setTextCursor(caret);
        Settle();

        bool lookRight = false;
        QCOMPARE(Marks(pane, &lookRight), Runs(kSample));
        QVERIFY(lookRight);
        QCOMPARE(Pieces(kSample, Marks(pane)),
                 QStringList({"漢字１２ｶﾀｶﾅ😀", "東京", "晴", "２０２６年", "終", "ＡＢＣ", "😀😀"}));

        // Marking again in a new colour changes the marks only.
        QPalette dark = pane->palette();
        dark.setColor(QPalette::Base, Qt::black);
        dark.setColor(QPalette::Text, Qt::white);
        pane->setPalette(dark);
        Settle();
        QCOMPARE(Marks(pane, &lookRight), Runs(kSample));
        QVERIFY(lookRight);
        QCOMPARE(pane->extraSelections().front().format.foreground().color(),
                 PassThroughMarker::MarkColour(dark));

        QCOMPARE(pane->toPlainText(), kSample);
        QCOMPARE(pane->document()->availableUndoSteps(), undoSteps);
        QCOMPARE(pane->textCursor(), caret);
        QVERIFY(DocumentIsPlain(pane->document()));
    }

    // Hand-checked rows: what a reader of the cipher text sees marked.
    void markedCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("kanji and full-width digits")
            << "東京は晴れ ２０２６年" << QStringList({"東京", "晴", "２０２６年"});
        QTest::newRow("ASCII and blanks") << "ABC abc 123 !?" << QStringList();
        QTest::newRow("half-width katakana only") << "ｶﾀｶﾅとカタカナ" << QStringList({"ｶﾀｶﾅ"});
        QTest::newRow("a pair stays whole") << "絵😀文字" << QStringList({"絵😀文字"});
        QTest::newRow("full-width letters") << "ＡＢＣａｂｃ" << QStringList({"ＡＢＣａｂｃ"});
        QTest::newRow("blanks and controls split runs")
            << "漢\t字\n　全角 ｶﾅ" << QStringList({"漢", "字", "全角", "ｶﾅ"});
        QTest::newRow("empty") << "" << QStringList();
    }
    void markedCharacters() {
        QFETCH(QString, text);
        QFETCH(QStringList, marked);
        QPlainTextEdit* pane = newPane();
        QVERIFY(pane != nullptr);
        pane->setPlainText(text);
        Settle();
        QCOMPARE(Pieces(text, Marks(pane)), marked);
    }

    // A long text, as many short lines or as one line wrapped many times: only what is in view
    // is marked, wherever the view goes (scroll bar or caret) and whatever changes its size.
    void onlyTheViewIsMarked_data() {
        QTest::addColumn<bool>("oneLine");
        QTest::addColumn<int>("segments");
        QTest::newRow("many lines") << false << 600;
        QTest::newRow("one wrapped line") << true << 600;
        // Long enough for the layout to keep its analysis of the characters until marked.
        QTest::newRow("one long wrapped line") << true << 4000;
    }
    void onlyTheViewIsMarked() {
        QFETCH(bool, oneLine);
        QFETCH(int, segments);
        QPlainTextEdit* pane = newPane();
        QVERIFY(pane != nullptr);
        QString text;
        for (int line = 0; line < segments; ++line) {
            text += QStringLiteral("%1行目は晴れ ABC ｶﾅ").arg(line);
            text += oneLine ? QStringLiteral(" ") : QStringLiteral("\n");
        }
        text += QStringLiteral("最後の行");
        pane->setPlainText(text);
        Settle();
        CheckMarksFollowTheView(pane);
        const int firstKanji = int(text.indexOf(QStringLiteral("行目")));
        QVERIFY(Covered(Marks(pane), int(text.size()))[std::size_t(firstKanji)]);
        QVERIFY(Marks(pane).back().first < text.size() / 10);

        QScrollBar* bar = pane->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        Settle();
        CheckMarksFollowTheView(pane);

        bar->setValue(bar->maximum());
        Settle();
        CheckMarksFollowTheView(pane);
        const Ranges marks = Marks(pane);
        QCOMPARE(Pieces(text, Ranges(marks.end() - 2, marks.end())), QStringList({"最後", "行"}));
        QVERIFY(!Covered(marks, int(text.size()))[std::size_t(firstKanji)]);

        pane->resize(pane->width() - 60, pane->height() - 80);
        Settle();
        CheckMarksFollowTheView(pane);

        QFont larger = pane->font();
        if (larger.pointSizeF() > 0)
            larger.setPointSizeF(larger.pointSizeF() * 2);
        else
            larger.setPixelSize(larger.pixelSize() * 2);
        pane->setFont(larger);
        Settle();
        CheckMarksFollowTheView(pane);

        // The caret taking the view along: the pane scrolls without telling its scroll bar.
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
        Settle();
        CheckMarksFollowTheView(pane);
        QVERIFY(Covered(Marks(pane), int(text.size()))[std::size_t(firstKanji)]);
    }

    // Marks follow whatever changes the text: setting it, typing, deleting.
    void marksFollowTextChanges() {
        QPlainTextEdit* pane = newPane();
        QVERIFY(pane != nullptr);
        pane->setPlainText(QStringLiteral("あいう"));
        Settle();
        QVERIFY(Marks(pane).empty());

        pane->setPlainText(QStringLiteral("山と川"));
        Settle();
        QCOMPARE(Pieces(pane->toPlainText(), Marks(pane)), QStringList({"山", "川"}));

        pane->setFocus();
        pane->moveCursor(QTextCursor::End);
        guitest::TypeText(pane, QStringLiteral("abc海\n空"));
        Settle();
        QCOMPARE(Pieces(pane->toPlainText(), Marks(pane)), QStringList({"山", "川", "海", "空"}));

        QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(pane, Qt::Key_Delete);
        Settle();
        QCOMPARE(Pieces(pane->toPlainText(), Marks(pane)), QStringList({"川", "海", "空"}));

        guitest::EmptyPane(pane);
        Settle();
        QVERIFY(Marks(pane).empty());
    }

    // Others' extra selections on the pane stay; the marker replaces only its own.
    void otherSelectionsStay() {
        QPlainTextEdit* pane = newPane();
        QVERIFY(pane != nullptr);
        pane->setPlainText(QStringLiteral("東京と大阪"));
        Settle();
        QTextEdit::ExtraSelection other;
        other.cursor = QTextCursor(pane->document());
        other.cursor.setPosition(1);
        other.cursor.setPosition(3, QTextCursor::KeepAnchor);
        other.format.setBackground(Qt::yellow);
        pane->setExtraSelections(pane->extraSelections() << other);

        pane->setPlainText(QStringLiteral("東京と大阪と名古屋"));
        Settle();
        int others = 0;
        QStringList marked;
        for (const QTextEdit::ExtraSelection& selection : pane->extraSelections()) {
            if (selection.format.background().color() == QColor(Qt::yellow))
                ++others;
            else
                marked << selection.cursor.selectedText();
        }
        QCOMPARE(others, 1);
        QCOMPARE(marked, QStringList({"東京", "大阪", "名古屋"}));
    }

    // The colour reads on the pane's background and differs from its text.
    void colourReadsOnTheBase_data() {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        const QPalette standard = QApplication::palette();
        QTest::newRow("the application's")
            << standard.color(QPalette::Base) << standard.color(QPalette::Text);
        QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("cream") << QColor(0xFF, 0xF8, 0xE7) << QColor(0x20, 0x20, 0x20);
        QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("dark grey") << QColor(0x2B, 0x2B, 0x2B) << QColor(0xEE, 0xEE, 0xEE);
    }
    void colourReadsOnTheBase() {
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        QPalette palette;
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        const QColor mark = PassThroughMarker::MarkColour(palette);
        QVERIFY2(Contrast(mark, base) >= 4.5, qPrintable(mark.name()));
        // A colour, not a grey, so that it stands apart from black, white or grey text.
        QVERIFY2(mark.hsvSaturationF() >= 0.4, qPrintable(mark.name()));
        QVERIFY(mark != text);
    }

    // Ctrl with the wheel, Ctrl++, Ctrl+- and Ctrl+0 zoom both panes' text together, between
    // half and four times the template's font, and the marks stay in step with the text.
    void zoomKeepsTheMarksInStep() {
        guitest::WorkingFolder folder;
        QVERIFY(folder.isValid());
        QVERIFY(guitest::WriteFile(QStringLiteral("CODE.TBL"), guitest::NewKeyBytes()));
        CCipherDlg dlg;
        QList<qreal> left;
        QList<qreal> right;
        QList<bool> inStep;
        guitest::RunMainWindow(dlg, [&] {
            QPlainTextEdit* l = guitest::Pane(dlg, IDC_EDIT_LEFT);
            QPlainTextEdit* r = guitest::Pane(dlg, IDC_EDIT_RIGHT);
            QString text;
            for (int line = 0; line < 40; ++line)
                text += QStringLiteral("%1行目は晴れ ｶﾅ\n").arg(line);
            r->setPlainText(text);
            l->setFocus();
            const auto note = [&] {
                Settle();
                left << l->font().pointSizeF();
                right << r->font().pointSizeF();
                CheckMarksFollowTheView(r);
                inStep << !QTest::currentTestFailed();
            };
            note();
            QWheelEvent up(QPointF(5, 5), l->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                           QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                           false);
            QApplication::sendEvent(l->viewport(), &up);
            note();
            QTest::keyClick(l, Qt::Key_Plus, Qt::ControlModifier);
            note();
            for (int i = 0; i < 20; ++i) QTest::keyClick(r, Qt::Key_Equal, Qt::ControlModifier);
            note();
            QTest::keyClick(l, Qt::Key_Minus, Qt::ControlModifier);
            note();
            for (int i = 0; i < 20; ++i) QTest::keyClick(l, Qt::Key_Minus, Qt::ControlModifier);
            note();
            QTest::keyClick(l, Qt::Key_0, Qt::ControlModifier);
            note();
        });
        const QList<qreal> expected{9, 9.9, 11.25, 36, 27, 4.5, 9};
        QCOMPARE(left, expected);
        QCOMPARE(right, expected);
        QCOMPARE(inStep, QList<bool>(expected.size(), true));
    }

    // With no key in force a conversion copies the text as it is, so the cipher pane marks
    // every character (blanks and controls aside, as always); once a key is made, only what
    // every key leaves as it is.
    void withoutAKeyEverythingIsMarked() {
        guitest::WorkingFolder folder;
        QVERIFY(folder.isValid());
        guitest::StandIns standIns;
        CCipherDlg dlg(standIns.services());
        Ranges withoutKey;
        Ranges withKey;
        QString shown;
        guitest::RunMainWindow(dlg, [&] {
            guitest::Pane(dlg, IDC_EDIT_LEFT)->setPlainText(kSample);
            QTest::mouseClick(guitest::Button(dlg, IDC_BUTTON_RIGHT), Qt::LeftButton);
            QPlainTextEdit* pane = guitest::Pane(dlg, IDC_EDIT_RIGHT);
            Settle();
            withoutKey = Marks(pane);
            shown = pane->toPlainText();
            guitest::Drive([&] { guitest::MenuAction(dlg, ID_KEY_NEW)->trigger(); });
            Settle();
            withKey = Marks(pane);
        });
        QCOMPARE(shown, kSample);
        QCOMPARE(Pieces(kSample, withoutKey),
                 QStringList({"かなABC", "漢字１２ｶﾀｶﾅ😀。", "東京は晴れ", "２０２６年", "終",
                              "ＡＢＣと😀😀", "end"}));
        QCOMPARE(withKey, Runs(kSample));
    }
};

KAKUREN_GUI_TEST_MAIN(MarkingTest)
#include "MarkingTest.moc"
