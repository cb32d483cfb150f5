// Barcodes as shapes, checked by decoding them again (zbarimg), and the payment codes' contents.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <string>

#include "barcodes/barcode.h"

namespace tp::test {
namespace {

// The shape drawn black on white, `scale` pixels a module (a linear code 60 modules high).
QImage Render(const BarcodeShape& shape, int scale) {
    const double height = shape.height == 1 ? 60 : shape.height;
    QImage image(static_cast<int>(shape.width * scale), static_cast<int>(height * scale),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (const auto& bar : shape.bars) {
        const double y = shape.height == 1 ? bar.y * height : bar.y;
        const double h = shape.height == 1 ? bar.height * height : bar.height;
        p.fillRect(QRectF(bar.x * scale, y * scale, bar.width * scale, h * scale),
                   bar.light ? Qt::white : Qt::black);
    }
    return image;
}

// What zbarimg reads from the image; unset when the tool is missing.
std::optional<std::string> Decoded(const QImage& image) {
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) return std::nullopt;
    QTemporaryDir dir;
    const QString file = dir.path() + "/code.png";
    image.save(file);
    const std::string command = "zbarimg --quiet --raw '" + file.toStdString() + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    if (out.ends_with('\n')) out.pop_back();
    return out;
}

TEST(Barcodes, EverySymbologyDecodesToItsData) {
    struct Case {
        Symbology symbology;
        std::string data;
        std::string decoded;  // what a reader gives back
    };
    const Case cases[] = {
        {Symbology::Code128, "TP-2026-0117", "TP-2026-0117"},
        {Symbology::Ean13, "400638133393", "4006381333931"},  // the check digit added
        {Symbology::Ean13, "4006381333931", "4006381333931"},
        {Symbology::Qr, "Grüße aus Zürich", "Grüße aus Zürich"},
        {Symbology::DataMatrix, "LOT 42/7", "LOT 42/7"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto shape = EncodeBarcode(c.symbology, c.data, error);
        ASSERT_TRUE(shape) << c.data << ": " << error;
        EXPECT_GT(shape->width, 0);
        EXPECT_EQ(IsTwoDimensional(c.symbology), shape->text.empty());
        const auto decoded = Decoded(Render(*shape, 4));
        if (!decoded) GTEST_SKIP() << "zbarimg is not installed";
        // DataMatrix is beyond zbar; it is checked by its shape only.
        if (c.symbology == Symbology::DataMatrix) {
            EXPECT_NEAR(shape->width, shape->height, 1e-9);
            continue;
        }
        EXPECT_EQ(*decoded, c.decoded) << NameOf(c.symbology);
    }
}

TEST(Barcodes, DataACodeCannotHoldIsRefusedWithTheReason) {
    struct Case {
        Symbology symbology;
        std::string data;
        std::string says;
    };
    const Case cases[] = {{Symbology::Ean13, "12AB", "12 digits"},
                          {Symbology::Ean13, "4006381333932", "check"},
                          {Symbology::Code128, "", "nothing to encode"},
                          {Symbology::Epc, std::string(400, 'x'), "too long"}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(EncodeBarcode(c.symbology, c.data, error)) << c.data;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(Barcodes, NamesAndIbans) {
    for (auto s : {Symbology::Code128, Symbology::Ean13, Symbology::Qr, Symbology::DataMatrix,
                   Symbology::SwissQr, Symbology::Epc})
        EXPECT_EQ(SymbologyNamed(NameOf(s)), s);
    EXPECT_FALSE(SymbologyNamed("QR"));
    EXPECT_TRUE(IsValidIban("DE89 3704 0044 0532 0130 00"));
    EXPECT_TRUE(IsValidIban("ch9300762011623852957"));
    EXPECT_FALSE(IsValidIban("DE89 3704 0044 0532 0130 01"));
    EXPECT_FALSE(IsValidIban("DE89"));
}

TEST(Barcodes, AnEpcCodeCarriesTheTransferAndDecodes) {
    EpcTransfer t;
    t.name = "Gärtnerei Lindner";
    t.iban = "DE89 3704 0044 0532 0130 00";
    t.bic = "COBADEFFXXX";
    t.amount = 1234.5;
    t.text = "Invoice 2026-117";
    std::string error;
    const std::string content = EpcContent(t, error);
    EXPECT_EQ(content,
              "BCD\n002\n1\nSCT\nCOBADEFFXXX\nGärtnerei Lindner\nDE89370400440532013000\n"
              "EUR1234.50\n\n\nInvoice 2026-117");
    const auto shape = EncodeBarcode(Symbology::Epc, content, error);
    ASSERT_TRUE(shape) << error;
    const auto decoded = Decoded(Render(*shape, 4));
    if (!decoded) GTEST_SKIP() << "zbarimg is not installed";
    EXPECT_EQ(*decoded, content);

    struct Bad {
        std::function<void(EpcTransfer&)> spoil;
        std::string says;
    };
    const Bad bad[] = {{[](EpcTransfer& x) { x.iban = "DE00 1234"; }, "IBAN"},
                       {[](EpcTransfer& x) { x.amount = -1; }, "amount"},
                       {[](EpcTransfer& x) { x.name.clear(); }, "name"},
                       {[](EpcTransfer& x) { x.reference = "RF18539007547034"; }, "not both"},
                       {[](EpcTransfer& x) { x.bic = "ABC"; }, "BIC"}};
    for (const Bad& b : bad) {
        EpcTransfer spoilt = t;
        b.spoil(spoilt);
        std::string why;
        EXPECT_TRUE(EpcContent(spoilt, why).empty());
        EXPECT_NE(why.find(b.says), std::string::npos) << why;
    }
}

TEST(Barcodes, ASwissQrBillCarriesItsPaymentPartAndTheCross) {
    SwissQrBill b;
    b.iban = "CH44 3199 9123 0008 8901 2";  // a QR-IBAN
    b.creditor = {"Robert Schneider AG", "Rue du Lac", "1268", "2501", "Biel", "CH"};
    b.amount = 1949.75;
    b.debtor = {
        "Pia-Maria Rutschmann-Schnyder", "Grosse Marktgasse", "28", "9400", "Rorschach", "CH"};
    b.reference = "210000000003139471430009017";
    b.message = "Order of 15 June 2026";
    std::string error;
    const std::string content = SwissQrContent(b, error);
    ASSERT_FALSE(content.empty()) << error;
    EXPECT_TRUE(content.starts_with("SPC\n0200\n1\nCH4431999123000889012\nS\nRobert Schneider AG"));
    EXPECT_NE(content.find("\n1949.75\nCHF\nS\nPia-Maria"), std::string::npos);
    EXPECT_TRUE(content.ends_with("QRR\n210000000003139471430009017\nOrder of 15 June 2026\nEPD"));
    auto shape = EncodeBarcode(Symbology::SwissQr, content, error);
    ASSERT_TRUE(shape) << error;
    // The cross is drawn last over the middle, 7 mm of the code's 46: a white square, a black
    // one and the white cross.
    ASSERT_GT(shape->bars.size(), 4u);
    const auto cross = shape->bars.end() - 4;
    EXPECT_TRUE(cross[0].light && !cross[1].light && cross[2].light && cross[3].light);
    const double codeModules = shape->width - 8;  // without the quiet zones
    EXPECT_NEAR(cross[0].width, codeModules * 7 / 46, 1e-9);
    EXPECT_NEAR(cross[0].x + cross[0].width / 2, shape->width / 2, 1e-9);
    EXPECT_NEAR(cross[0].y + cross[0].height / 2, shape->height / 2, 1e-9);
    // zbar does not read through the cross, which covers the middle alignment pattern (banking
    // readers do, from the error correction); the code beneath it carries the content.
    shape->bars.erase(cross, shape->bars.end());
    const auto decoded = Decoded(Render(*shape, 6));
    if (!decoded) GTEST_SKIP() << "zbarimg is not installed";
    EXPECT_EQ(*decoded, content);

    SwissQrBill wrong = b;
    wrong.reference = "210000000003139471430009018";
    EXPECT_TRUE(SwissQrContent(wrong, error).empty());
    EXPECT_NE(error.find("check digit"), std::string::npos) << error;
    wrong = b;
    wrong.reference.clear();
    EXPECT_TRUE(SwissQrContent(wrong, error).empty());
    EXPECT_NE(error.find("QR reference"), std::string::npos) << error;
}

}  // namespace
}  // namespace tp::test
