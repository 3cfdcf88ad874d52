// Conversion speed on long texts: the lookup maps next to the linear scan they replace, with
// memcpy over the same bytes as the ceiling.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/CodeTable.h"
#include "core/ConvertText.h"
#include "tests/support/LinearConvert.h"

namespace {

using kakuren::CCodeTable;
using kakuren::ConvertDirection;

constexpr std::size_t kTextSize = 50'000'000;
// The linear scan takes seconds over the whole text; a slice gives the same rate.
constexpr std::size_t kLinearSlice = 5'000'000;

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

std::string ToCp932(std::string_view utf8) {
    const iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv_open: ") + std::strerror(errno));
    std::string out(utf8.size() * 2, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1))
        throw std::runtime_error(std::string("iconv: ") + std::strerror(errno));
    out.resize(out.size() - outLeft);
    return out;
}

std::string Cycle(const std::string& piece) {
    std::string text;
    text.reserve(kTextSize + piece.size());
    while (text.size() < kTextSize) text += piece;
    return text;
}

const std::string& Japanese() {
    static const std::string text = Cycle(ToCp932(kJapaneseProse));
    return text;
}
const std::string& Ascii() {
    static const std::string text = Cycle(kAsciiProse);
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
    state.counters["MB/s"] = benchmark::Counter(total / 1e6, benchmark::Counter::kIsRate);
}

void Memcpy(benchmark::State& state, const std::string& (*text)()) {
    const std::string& source = text();
    std::string out(source.size(), '\0');
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), source.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Report(state, source.size());
}

void Converter(benchmark::State& state, const std::string& (*text)()) {
    const std::string& source = text();
    const kakuren::TextConverter converter(Key(), ConvertDirection::ToCipher);
    std::vector<std::uint8_t> out(source.size());
    for (auto _ : state) {
        const auto r = converter.Convert(reinterpret_cast<const std::uint8_t*>(source.data()),
                                         source.size(), true, out.data());
        benchmark::DoNotOptimize(r);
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

BENCHMARK_CAPTURE(Memcpy, Japanese, &Japanese)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converter, Japanese, &Japanese)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeCall, Japanese, &Japanese)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Linear, Japanese, &Japanese)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Memcpy, Ascii, &Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Converter, Ascii, &Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeCall, Ascii, &Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Linear, Ascii, &Ascii)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
