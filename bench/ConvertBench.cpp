// Conversion speed on long texts, by CPU time: each kernel next to memcpy over the same 64 MB
// (code page 932 Japanese, ASCII), next to the kernel as it was before the vector kernels, and
// the linear scan they all replace; the UTF-8 and UTF-16 paths next to one iconv pass over the
// same text. The ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "codec/UnicodeConverter.h"
#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "tests/support/LinearConvert.h"
#include "tests/support/Recode.h"

namespace {

using kakuren::CCodeTable;
using kakuren::ConvertDirection;
using kakuren::ConvertKernel;
using kakuren::test::Recode;

constexpr std::size_t kTextSize = 64'000'000;
// The linear scan takes seconds over the whole text; a slice gives the same rate.
constexpr std::size_t kLinearSlice = 5'000'000;
// The Unicode paths and iconv run either over the whole text into one buffer (the window's
// way), or in pieces of 256 KiB into one buffer that each piece reuses (the command line's
// way), which keeps the result in cache and shows the conversion rather than the memory.
constexpr std::size_t kPiece = 256 * 1024;

const char kJapaneseProse[] =
    "春の朝、川沿いの道を歩いていると、桜の花びらが風に乗って静かに舞い落ちてきた。"
    "向こう岸では、小学生たちがランドセルを揺らしながら学校へ急いでいる。\n"
    "駅前のパン屋「ひまわり」は、毎朝六時に店を開ける。焼きたてのメロンパンとクロワッサンを"
    "目当てに、通勤途中の会社員が列を作るのだ。店主の田中さんは、もう三十年もこの場所で"
    "パンを焼き続けている。\n"
    "「今日は少し寒いですね。」と、常連のおばあさんが声をかけた。"
    "「ええ、でも午後からは晴れるそうですよ。」田中さんはそう答えて、紙袋にあんパンを二つ入れた。\n"
    "昼過ぎ、図書館の窓際の席で、私は古い日記を読み返していた。ページをめくるたびに、"
    "忘れかけていた出来事が少しずつ思い出される。夏休みに家族で訪れた海辺の町、"
    "初めてギターを弾いた日、友人と夜遅くまで語り合ったこと。\n"
    "夕方になると、商店街には買い物客が増え、八百屋の店先にはキャベツやトマト、"
    "ジャガイモが並ぶ。魚屋のおじさんは威勢のいい声で、今日のおすすめはサンマだと叫んでいる。\n"
    "夜、机に向かって手紙を書いた。宛先は遠い町に住む祖父である。"
    "元気にしていますか。こちらは皆、変わりなく過ごしています。次の連休には、"
    "必ず会いに行きます。\n"
    "【お知らせ】本日のメニュー：カレーライス ￥６８０、ｶﾚｰﾗｲｽ(大盛り)＋１００円。"
    "問い合わせは内線1234まで。\n"
    "東京都千代田区丸の内１－２－３　〒100-0005　Tel. 03-1234-5678　会議は10:00～11:30。\n"
    "窓の外では、月が雲の間から顔を出し、静かな町を青白く照らしていた。\n";

const char kAsciiProse[] =
    "On a spring morning the path along the river was covered with petals, and the children "
    "hurried past with their school bags swinging behind them.\n"
    "The bakery by the station opens at six every day; office workers queue for the first "
    "loaves while the owner, who has baked bread on this corner for thirty years, greets each "
    "of them by name.\n"
    "\"It is a little cold today,\" said an old customer. \"Yes, but it should clear up by "
    "the afternoon,\" he replied, and put two buns into a paper bag.\n"
    "In the evening the market street fills with shoppers: cabbages, tomatoes and potatoes "
    "are stacked high, and the fishmonger calls out today's catch (mackerel, 3 for 500 yen).\n";

// The prose cut into sentences and drawn at random up to the size, so that the text does not
// repeat with a period that a branch predictor could learn.
std::vector<std::string> Sentences(std::string_view prose, std::string_view end) {
    std::vector<std::string> sentences;
    std::size_t from = 0;
    while (from < prose.size()) {
        std::size_t to = prose.size();
        for (std::string_view mark : {end, std::string_view("\n")}) {
            const std::size_t at = prose.find(mark, from);
            if (at != std::string_view::npos && at + mark.size() < to) to = at + mark.size();
        }
        sentences.emplace_back(prose.substr(from, to - from));
        from = to;
    }
    return sentences;
}

std::string Draw(const std::vector<std::string>& sentences) {
    std::mt19937 rng(2024);
    std::string text;
    text.reserve(kTextSize + 1024);
    while (text.size() < kTextSize) text += sentences[rng() % sentences.size()];
    return text;
}

const std::string& JapaneseUtf8() {
    static const std::string text = Draw(Sentences(kJapaneseProse, "。"));
    return text;
}
const std::string& Japanese() {
    static const std::string text = Recode("CP932", "UTF-8", JapaneseUtf8());
    return text;
}
const std::string& Ascii() {
    static const std::string text = Draw(Sentences(kAsciiProse, ". "));
    return text;
}
const std::u16string& JapaneseUtf16() {
    static const std::u16string text = [] {
        const std::string bytes = Recode("UTF-16LE", "UTF-8", JapaneseUtf8());
        std::u16string units(bytes.size() / 2, u'\0');
        std::memcpy(units.data(), bytes.data(), units.size() * 2);
        return units;
    }();
    return text;
}

const CCodeTable& Key() {
    static CCodeTable key;
    [[maybe_unused]] static const bool made = (key.GenerateKey(), true);
    return key;
}

void Report(benchmark::State& state, std::size_t bytes) {
    const auto total = static_cast<double>(state.iterations()) * static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

// The kernel as it was before the vector kernels: a map of all 65,536 pairs, and a branch
// between a single byte and a pair at every character. Kept as the yardstick they beat.
class KernelBefore {
public:
    explicit KernelBefore(const CCodeTable& table) : m_codeMap(new std::int32_t[0x10000]) {
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            m_byteMap[b] = kakuren::IsLeadByte(byte) ? kLeadByte : byte;
        }
        for (int b = 0x20; b <= 0x7F; ++b) m_byteMap[b] = kEmitNothing;
        for (int k = CCodeTable::BYTE_PAIR_COUNT - 1; k >= 0; --k) {
            const auto& pair = table.m_bytePairs[k];
            if (pair.plain >= 0x20 && pair.plain <= 0x7F) m_byteMap[pair.plain] = pair.cipher;
        }
        for (std::uint32_t code = 0; code < 0x10000; ++code)
            m_codeMap[code] = kakuren::IsWordCode(code) ? kNoEntry : std::int32_t(code);
        for (int k = CCodeTable::WORD_PAIR_COUNT - 1; k >= 0; --k) {
            const auto& pair = table.m_wordPairs[k];
            if (kakuren::IsWordCode(pair.plain))
                m_codeMap[pair.plain] = static_cast<std::int32_t>(pair.cipher & 0xFFFF);
        }
    }

    std::size_t Convert(const std::uint8_t* source, std::size_t size, std::uint8_t* out) const {
        std::size_t p = 0;
        std::size_t o = 0;
        while (p < size) {
            const std::uint8_t b = source[p];
            const std::int16_t action = m_byteMap[b];
            if (action >= 0) {
                out[o++] = static_cast<std::uint8_t>(action);
                ++p;
            } else if (action == kEmitNothing) {
                ++p;
            } else if (p + 1 < size) {
                const std::int32_t value = m_codeMap[(b << 8) | source[p + 1]];
                if (value != kNoEntry) {
                    out[o++] = static_cast<std::uint8_t>(value >> 8);
                    out[o++] = static_cast<std::uint8_t>(value);
                }
                p += 2;
            } else {
                out[o++] = b;
                ++p;
            }
        }
        return o;
    }

private:
    static constexpr std::int16_t kEmitNothing = -1;
    static constexpr std::int16_t kLeadByte = -2;
    static constexpr std::int32_t kNoEntry = -1;
    std::int16_t m_byteMap[256];
    std::unique_ptr<std::int32_t[]> m_codeMap;
};

void Memcpy(benchmark::State& state, const std::string& (*text)()) {
    const std::string& source = text();
    std::vector<std::uint8_t> out(source.size());
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), source.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Report(state, source.size());
}

void Kernel(benchmark::State& state, ConvertKernel kernel, const std::string& (*text)()) {
    const kakuren::TextConverter converter(Key(), ConvertDirection::ToCipher, kernel);
    if (converter.kernel() != kernel) {
        state.SkipWithError("this processor lacks the kernel");
        return;
    }
    const std::string& source = text();
    std::vector<std::uint8_t> out(source.size());
    for (auto _ : state) {
        auto r = converter.Convert(reinterpret_cast<const std::uint8_t*>(source.data()),
                                   source.size(), true, out.data());
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    Report(state, source.size());
}

void Before(benchmark::State& state, const std::string& (*text)()) {
    const KernelBefore kernel(Key());
    const std::string& source = text();
    std::vector<std::uint8_t> out(source.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(kernel.Convert(
            reinterpret_cast<const std::uint8_t*>(source.data()), source.size(), out.data()));
        benchmark::ClobberMemory();
    }
    Report(state, source.size());
}

// The whole call, with the maps built and the result allocated each time.
void WholeCall(benchmark::State& state, const std::string& (*text)()) {
    const std::string& source = text();
    for (auto _ : state) {
        std::string result = kakuren::ConvertText(Key(), source, ConvertDirection::ToCipher);
        benchmark::DoNotOptimize(result.data());
    }
    Report(state, source.size());
}

void Linear(benchmark::State& state, const std::string& (*text)()) {
    const std::string_view source = std::string_view(text()).substr(0, kLinearSlice);
    for (auto _ : state) {
        std::string result =
            kakuren::oracle::LinearConvert(Key(), source, ConvertDirection::ToCipher);
        benchmark::DoNotOptimize(result.data());
    }
    Report(state, source.size());
}

// Text to code page 932 through iconv, in pieces of `piece` bytes (0: whole); a character
// that a piece cuts is carried into the next.
template <typename Unit>
void IconvPath(benchmark::State& state, const std::basic_string<Unit>& (*text)(),
               std::size_t piece) {
    const char* from = sizeof(Unit) == 1 ? "UTF-8" : "UTF-16LE";
    const std::basic_string<Unit>& source = text();
    const std::string_view bytes(reinterpret_cast<const char*>(source.data()),
                                 source.size() * sizeof(Unit));
    const std::size_t step = piece == 0 ? bytes.size() : piece;
    std::vector<char> out(std::min(bytes.size(), step) * 2 + 16);
    for (auto _ : state) {
        const iconv_t cd = iconv_open("CP932", from);
        char* in = const_cast<char*>(bytes.data());
        std::size_t left = bytes.size();
        while (left > 0) {
            std::size_t take = std::min(left, step);
            const std::size_t given = take;
            char* to = out.data();
            std::size_t room = out.size();
            iconv(cd, &in, &take, &to, &room);
            benchmark::DoNotOptimize(out.data());
            if (take == given) break;  // a character that the text itself cuts off
            left -= given - take;
        }
        iconv_close(cd);
    }
    Report(state, bytes.size());
}

// A converter of Unicode text (UTF-8 as bytes, or UTF-16), in pieces of `piece` bytes (0:
// whole), carrying what a piece leaves unconsumed into the next.
template <typename Path, typename Unit>
void UnicodePath(benchmark::State& state, const std::basic_string<Unit>& (*text)(),
                 std::size_t piece) {
    using Code = std::conditional_t<sizeof(Unit) == 1, std::uint8_t, Unit>;
    const kakuren::TextConverter converter(Key(), ConvertDirection::ToCipher);
    const std::basic_string<Unit>& source = text();
    const auto* units = reinterpret_cast<const Code*>(source.data());
    const std::size_t step = piece == 0 ? source.size() : piece / sizeof(Unit);
    std::vector<Code> out(Path::MaxOutput(std::min(source.size(), step + Path::kMaxCarry)));
    for (auto _ : state) {
        Path path(converter, kakuren::OnInvalid::Replace);
        std::size_t at = 0;
        while (at < source.size()) {
            const std::size_t size = std::min(source.size() - at, step + Path::kMaxCarry);
            const bool final = at + size == source.size();
            auto r = path.Convert(units + at, size, final, out.data());
            at += r.consumed;
            benchmark::DoNotOptimize(r);
            benchmark::ClobberMemory();
        }
    }
    Report(state, source.size() * sizeof(Unit));
}

constexpr ConvertKernel kKernels[] = {ConvertKernel::Portable, ConvertKernel::Avx2,
                                      ConvertKernel::Avx512Vbmi};
constexpr std::pair<const char*, const std::string& (*)()> kTexts[] = {{"Japanese", &Japanese},
                                                                       {"Ascii", &Ascii}};

void Register() {
    for (const auto& [name, text] : kTexts) {
        const std::string suffix = std::string("/") + name;
        benchmark::RegisterBenchmark(("Memcpy" + suffix).c_str(), Memcpy, text);
        for (const ConvertKernel kernel : kKernels) {
            benchmark::RegisterBenchmark(
                (std::string("Kernel/") + kakuren::ConvertKernelName(kernel) + suffix).c_str(),
                Kernel, kernel, text);
        }
        benchmark::RegisterBenchmark(("KernelBefore" + suffix).c_str(), Before, text);
        benchmark::RegisterBenchmark(("WholeCall" + suffix).c_str(), WholeCall, text);
        benchmark::RegisterBenchmark(("Linear" + suffix).c_str(), Linear, text);
    }
    for (const std::size_t piece : {std::size_t{0}, kPiece}) {
        const std::string how = piece == 0 ? "" : "/pieces";
        for (const auto& [name, text] :
             {std::pair{"Japanese", &JapaneseUtf8}, std::pair{"Ascii", &Ascii}}) {
            const std::string suffix = std::string("/") + name + how;
            benchmark::RegisterBenchmark(("Iconv/Utf8" + suffix).c_str(), IconvPath<char>, text,
                                         piece);
            benchmark::RegisterBenchmark(("Utf8Path" + suffix).c_str(),
                                         UnicodePath<kakuren::Utf8Converter, char>, text, piece);
        }
        const std::string suffix = "/Japanese" + how;
        benchmark::RegisterBenchmark(("Iconv/Utf16" + suffix).c_str(), IconvPath<char16_t>,
                                     &JapaneseUtf16, piece);
        benchmark::RegisterBenchmark(("Utf16Path" + suffix).c_str(),
                                     UnicodePath<kakuren::Utf16Converter, char16_t>, &JapaneseUtf16,
                                     piece);
    }
}

// Google Benchmark 1.8 turned `error_occurred` into `skipped`; Debian 12 has 1.7, 13 has 1.9.
template <typename Run>
bool Failed(const Run& run) {
    if constexpr (requires { run.skipped; }) {
        return static_cast<bool>(run.skipped);
    } else {
        return run.error_occurred;
    }
}

// The console's lines, then each measure as a ratio of CPU times to what it is held to. With
// repetitions, the ratio of the medians, and in brackets the range of the ratios of the
// repetitions with the same number: run them with --benchmark_enable_random_interleaving,
// so that a repetition of each is taken in turn, and a busy spell of a shared machine slows
// those of one number alike.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (Failed(run)) continue;
            if (run.run_type == Run::RT_Iteration)
                m_repetitions[run.run_name.str()][run.repetition_index] = run.GetAdjustedCPUTime();
            // With repetitions, the median stands for the run.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            m_cpu[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatios of CPU time (below 1 is faster):\n");
        for (const auto& [name, text] : kTexts) {
            const std::string suffix = std::string("/") + name;
            for (const ConvertKernel kernel : kKernels) {
                const std::string k =
                    std::string("Kernel/") + kakuren::ConvertKernelName(kernel) + suffix;
                if (!Has(k) || !Has("Memcpy" + suffix)) continue;
                std::printf("  %-28s %5.1f%% of memcpy's speed%s", k.c_str(),
                            100 * Ratio("Memcpy" + suffix, k),
                            Range("Memcpy" + suffix, k, 100, "%.1f").c_str());
                if (Has("KernelBefore" + suffix)) {
                    std::printf(", %.2fx the kernel before%s", Ratio(k, "KernelBefore" + suffix),
                                Range(k, "KernelBefore" + suffix, 1, "%.2f").c_str());
                }
                std::printf("\n");
            }
        }
        for (const char* how : {"", "/pieces"}) {
            for (const char* path : {"Utf8Path/Japanese", "Utf8Path/Ascii", "Utf16Path/Japanese"}) {
                const std::string name = path + std::string(how);
                const std::string rest = name.substr(name.find('/'));
                const std::string iconvName =
                    std::string("Iconv/") + (name[3] == '8' ? "Utf8" : "Utf16") + rest;
                if (!Has(name)) continue;
                std::printf("  %-28s", name.c_str());
                if (Has(iconvName)) {
                    std::printf(" %.2fx one iconv pass%s", Ratio(name, iconvName),
                                Range(name, iconvName, 1, "%.2f").c_str());
                }
                std::printf("\n");
            }
        }
    }

private:
    bool Has(const std::string& name) const { return m_cpu.count(name) != 0; }
    double Ratio(const std::string& a, const std::string& b) const {
        return m_cpu.at(a) / m_cpu.at(b);
    }
    // " (lowest-highest)" of scale * a / b over the repetitions of both; empty with fewer
    // than two.
    std::string Range(const std::string& a, const std::string& b, double scale,
                      const char* format) const {
        const auto ra = m_repetitions.find(a);
        const auto rb = m_repetitions.find(b);
        if (ra == m_repetitions.end() || rb == m_repetitions.end()) return {};
        std::vector<double> ratios;
        for (const auto& [index, cpu] : ra->second) {
            const auto other = rb->second.find(index);
            if (other != rb->second.end()) ratios.push_back(scale * cpu / other->second);
        }
        if (ratios.size() < 2) return {};
        const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        char text[64];
        const std::string both = std::string(" (") + format + "-" + format + ")";
        std::snprintf(text, sizeof text, both.c_str(), *low, *high);
        return text;
    }

    std::map<std::string, double> m_cpu;
    std::map<std::string, std::map<std::int64_t, double>> m_repetitions;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Register();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
