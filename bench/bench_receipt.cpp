// The receipt core: composing a whole receipt (every conversion, the padding of five goods
// lines, the total in capitals), the same laid out for a receipt printer's roll, the capital
// numerals alone and the byte-width padding; the ESC/POS bytes of a receipt for 80 mm paper,
// plain and with a logo and a payment code printed as raster pictures.

#include "BenchData.h"

#include "receipt/Capitals.h"
#include "receipt/EscPos.h"
#include "receipt/QrCode.h"
#include "receipt/Receipt.h"
#include "receipt/TextWidth.h"

#include <benchmark/benchmark.h>

#include <QLocale>
#include <QPainter>

#include <array>

using namespace Qt::StringLiterals;

namespace {

void BM_ComposeReceipt(benchmark::State &state)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const ReceiptInput input = BenchData::FullReceipt();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComposeReceipt(input));
}
BENCHMARK(BM_ComposeReceipt);

// The same receipt laid out for 58 mm paper (32 columns), where every rule, the headings and
// every goods line are laid out again.
void BM_ComposeRollReceipt(benchmark::State &state)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const ReceiptInput input = BenchData::FullReceipt();
    const int columns = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ComposeRollReceipt(input, columns));
}
BENCHMARK(BM_ComposeRollReceipt)->ArgName("columns")->Arg(32);

// ESC/POS for 80 mm paper (48 columns): 0 the plain receipt, 1 with a 384 x 120 logo (grey
// shapes on a gradient, so it is dithered) above it and a QR code of an https address
// (enlarged by a whole factor) below it.
void BM_EncodeEscPos80mm(benchmark::State &state)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const bool pictures = state.range(0) != 0;
    QString text = ComposeRollReceipt(BenchData::FullReceipt(), DefaultPaperColumns);
    ReceiptPictures stored;
    if (pictures) {
        QImage logo(384, 120, QImage::Format_RGB32);
        QPainter painter(&logo);
        QLinearGradient shade(0, 0, 384, 0);
        shade.setColorAt(0, Qt::white);
        shade.setColorAt(1, Qt::darkGray);
        painter.fillRect(logo.rect(), shade);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QRect(20, 10, 100, 100));
        painter.setBrush(Qt::gray);
        painter.drawRoundedRect(QRect(140, 30, 220, 60), 12, 12);
        painter.end();
        const QString logoHash = StorePicture(logo).hash;
        const QImage code = QrCodeImage(u"https://pay.example.cn/q/8f3a2c?amount=63.00"_s);
        const QString codeHash = StorePicture(code).hash;
        stored = {{logoHash, logo}, {codeHash, code}};
        text = PictureLine({PictureRole::Logo, logoHash}) + text
               + PictureLine({PictureRole::Code, codeHash});
    }
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray out = EncodeEscPos(text, EscPosOptions{}, stored);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeEscPos80mm)->ArgName("pictures")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AmountInCapitals(benchmark::State &state)
{
    const std::array<double, 6> amounts
        = {24.0, 82.80, 1234.5, 16409.02, 99999999.99, 1234567890123.0};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(AmountInCapitals(amounts[i]));
        i = (i + 1) % amounts.size();
    }
}
BENCHMARK(BM_AmountInCapitals);

void BM_PadToWidth(benchmark::State &state)
{
    const QString text = state.range(0) ? u"农夫山泉矿泉水"_s : u"12.80"_s;
    const int width = state.range(0) ? 20 : 7;
    const TextAlign align = state.range(0) ? TextAlign::Left : TextAlign::Right;
    for (auto _ : state)
        benchmark::DoNotOptimize(PadToWidth(text, width, u' ', align));
}
BENCHMARK(BM_PadToWidth)->ArgName("chinese")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
