#include "barcodes/barcode.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>

#include "core/text.h"

namespace tp {

namespace {

struct Named {
    Symbology symbology;
    std::string_view name;
};
constexpr std::array<Named, 6> kNames{{{Symbology::Code128, "code128"},
                                       {Symbology::Ean13, "ean13"},
                                       {Symbology::Qr, "qr"},
                                       {Symbology::DataMatrix, "datamatrix"},
                                       {Symbology::SwissQr, "swiss-qr"},
                                       {Symbology::Epc, "epc"}}};

// The largest QR versions the payment codes allow: 13 for EPC, 25 for the Swiss QR-bill.
constexpr int kEpcMaxModules = 17 + 4 * 13;
constexpr int kSwissMaxModules = 17 + 4 * 25;
// The Swiss cross is 7 mm wide on a code 46 mm wide.
constexpr double kSwissCrossShare = 7.0 / 46.0;

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

bool AllDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Compact(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

// The amount as the payment codes write it: a point and two decimals, whatever the locale.
std::string AmountText(double amount) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, amount, std::chars_format::fixed, 2);
    return std::string(text, end.ptr);
}

// A remainder modulo 97 of a text of digits and letters (A = 10 ... Z = 35), as IBANs and
// creditor references check themselves.
int Mod97(std::string_view text) {
    int rest = 0;
    for (char c : text) {
        const int v = c >= '0' && c <= '9' ? c - '0' : c - 'A' + 10;
        rest = v >= 10 ? (rest * 100 + v) % 97 : (rest * 10 + v) % 97;
    }
    return rest;
}

bool AlphaNumeric(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); });
}

// The check digit of a Swiss QR reference: the recursive modulo 10 of its first 26 digits.
int QrReferenceCheck(std::string_view digits) {
    static constexpr int kTable[10] = {0, 9, 4, 6, 8, 2, 7, 1, 3, 5};
    int carry = 0;
    for (char c : digits) carry = kTable[(carry + (c - '0')) % 10];
    return (10 - carry) % 10;
}

bool TooLong(std::string_view text, size_t chars) {
    return CharCount(text) > chars;
}

// The Swiss cross over the middle of a QR-bill's code: a white square, a black one inside it and
// the white cross, sized as the guidelines draw them on a 46 mm code.
void AddSwissCross(BarcodeShape& shape, double codeModules) {
    const double side = codeModules * kSwissCrossShare;
    const double cx = shape.width / 2;
    const double cy = shape.height / 2;
    auto square = [&](double s, bool light) {
        shape.bars.push_back({cx - s / 2, cy - s / 2, s, s, light});
    };
    square(side, true);
    const double dark = side * 0.86;
    square(dark, false);
    // The cross of the flag: arms a sixth longer than they are wide, 20 of 32 parts across.
    const double across = dark * 20 / 32;
    const double thick = dark * 6 / 32;
    shape.bars.push_back({cx - across / 2, cy - thick / 2, across, thick, true});
    shape.bars.push_back({cx - thick / 2, cy - across / 2, thick, across, true});
}

std::optional<std::string> DataProblem(Symbology symbology, std::string_view data) {
    if (data.empty()) return std::string("there is nothing to encode");
    if (symbology == Symbology::Ean13) {
        const std::string digits = Compact(data);
        if (!AllDigits(digits) || (digits.size() != 12 && digits.size() != 13))
            return "EAN-13 takes 12 digits, or 13 with the check digit, not \"" +
                   EscapeControls(data) + "\"";
    }
    return std::nullopt;
}

}  // namespace

std::optional<Symbology> SymbologyNamed(std::string_view name) {
    for (const Named& n : kNames)
        if (n.name == name) return n.symbology;
    return std::nullopt;
}

std::string_view NameOf(Symbology symbology) {
    for (const Named& n : kNames)
        if (n.symbology == symbology) return n.name;
    return {};
}

std::string SymbologyNames() {
    std::string names;
    for (const Named& n : kNames) names += (names.empty() ? "" : ", ") + std::string(n.name);
    return names;
}

bool IsTwoDimensional(Symbology symbology) {
    return symbology != Symbology::Code128 && symbology != Symbology::Ean13;
}

std::optional<BarcodeShape> EncodeBarcode(Symbology symbology, std::string_view data,
                                          std::string& error) {
    if (auto problem = DataProblem(symbology, data)) {
        error = *problem;
        return std::nullopt;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        error = "no memory for the barcode";
        return std::nullopt;
    }
    std::string input(data);
    switch (symbology) {
        case Symbology::Code128:
            symbol->symbology = BARCODE_CODE128;
            symbol->input_mode = UNICODE_MODE;
            break;
        case Symbology::Ean13:
            symbol->symbology = BARCODE_EANX;
            input = Compact(data);
            break;
        case Symbology::Qr:
            symbol->symbology = BARCODE_QRCODE;
            symbol->input_mode = UNICODE_MODE;
            symbol->option_1 = 2;  // error correction M
            break;
        case Symbology::DataMatrix:
            symbol->symbology = BARCODE_DATAMATRIX;
            symbol->input_mode = UNICODE_MODE;
            break;
        case Symbology::SwissQr:
        case Symbology::Epc:
            // Both contents are UTF-8 and say so themselves; the code carries their bytes as they
            // are at error correction M, as both standards ask. Only a content with characters
            // beyond ASCII also says UTF-8 with an ECI, so that readers that guess a code's
            // character set (as many do without one) read its names right.
            symbol->symbology = BARCODE_QRCODE;
            symbol->input_mode = DATA_MODE;
            symbol->option_1 = 2;
            if (std::any_of(input.begin(), input.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
                symbol->eci = 26;
            break;
    }
    symbol->output_options |= BARCODE_QUIET_ZONES;
    symbol->show_hrt = 0;
    symbol->guard_descent = 0;
    const int encoded =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(input.data()),
                        static_cast<int>(input.size()));
    if (encoded >= ZINT_ERROR) {
        error = std::string(NameOf(symbology)) + " cannot encode \"" + EscapeControls(data) +
                "\": " + symbol->errtxt;
        return std::nullopt;
    }
    const int maxModules = symbology == Symbology::Epc       ? kEpcMaxModules
                           : symbology == Symbology::SwissQr ? kSwissMaxModules
                                                             : 0;
    if (maxModules > 0 && symbol->width > maxModules) {
        error = std::string(NameOf(symbology)) + " content is too long for its code (" +
                std::to_string(data.size()) + " bytes)";
        return std::nullopt;
    }
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
        error = std::string(NameOf(symbology)) + ": " + symbol->errtxt;
        return std::nullopt;
    }
    // zint's vectors measure two units a module.
    constexpr double kUnits = 2;
    BarcodeShape shape;
    const bool linear = !IsTwoDimensional(symbology);
    shape.width = symbol->vector->width / kUnits;
    shape.height = linear ? 1 : symbol->vector->height / kUnits;
    const double barsHeight = symbol->vector->height;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        BarcodeShape::Bar bar{r->x / kUnits, r->y / kUnits, r->width / kUnits, r->height / kUnits,
                              r->colour == 8};
        if (linear) {
            bar.y = barsHeight > 0 ? r->y / barsHeight : 0;
            bar.height = barsHeight > 0 ? r->height / barsHeight : 1;
        }
        shape.bars.push_back(bar);
    }
    if (linear) shape.text = reinterpret_cast<const char*>(symbol->text);
    if (symbology == Symbology::SwissQr) AddSwissCross(shape, symbol->width);
    return shape;
}

bool IsValidIban(std::string_view iban) {
    const std::string text = Upper(Compact(iban));
    if (text.size() < 15 || text.size() > 34 || !AlphaNumeric(text)) return false;
    if (!(text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'A' && text[1] <= 'Z')) return false;
    if (!AllDigits(text.substr(2, 2))) return false;
    return Mod97(text.substr(4) + text.substr(0, 4)) == 1;
}

std::string EpcContent(const EpcTransfer& t, std::string& error) {
    const std::string iban = Upper(Compact(t.iban));
    const std::string bic = Upper(Compact(t.bic));
    if (t.name.empty() || TooLong(t.name, 70)) {
        error = "the beneficiary's name must be 1 to 70 characters";
    } else if (!IsValidIban(iban)) {
        error = "\"" + EscapeControls(t.iban) + "\" is no valid IBAN";
    } else if (!bic.empty() && ((bic.size() != 8 && bic.size() != 11) || !AlphaNumeric(bic))) {
        error = "\"" + EscapeControls(t.bic) + "\" is no BIC (8 or 11 letters and digits)";
    } else if (!(t.amount == 0 || (t.amount >= 0.01 && t.amount <= 999999999.99))) {
        error = "the amount " + AmountText(t.amount) + " is not from 0.01 to 999999999.99 euros";
    } else if (!t.reference.empty() && !t.text.empty()) {
        error = "give either a creditor reference or a text, not both";
    } else if (TooLong(t.reference, 35) || TooLong(t.text, 140)) {
        error = "the reference takes at most 35 characters and the text 140";
    }
    if (!error.empty()) return {};
    std::string content = "BCD\n002\n1\nSCT\n" + bic + "\n" + t.name + "\n" + iban + "\n" +
                          (t.amount > 0 ? "EUR" + AmountText(t.amount) : "") + "\n\n" +
                          t.reference + "\n" + t.text;
    while (content.ends_with('\n')) content.pop_back();
    return content;
}

std::string SwissQrContent(const SwissQrBill& b, std::string& error) {
    const std::string iban = Upper(Compact(b.iban));
    const std::string reference = Upper(Compact(b.reference));
    // A QR-IBAN's institution number is from 30000 to 31999: only it takes a QR reference.
    const bool qrIban =
        iban.size() == 21 && (iban.compare(4, 2, "30") == 0 || iban.compare(4, 2, "31") == 0);
    auto addressProblem = [](const SwissQrBill::Address& a, const char* whose) -> std::string {
        if (a.name.empty() || TooLong(a.name, 70))
            return std::string(whose) + " name: 1 to 70 characters";
        if (TooLong(a.street, 70) || TooLong(a.number, 16))
            return std::string(whose) + " street: at most 70 characters, number at most 16";
        if (a.postcode.empty() || TooLong(a.postcode, 16) || a.town.empty() || TooLong(a.town, 35))
            return std::string(whose) + " postcode (1 to 16) and town (1 to 35) are needed";
        if (a.country.size() != 2 || !AlphaNumeric(Upper(a.country)))
            return std::string(whose) + " country: a two-letter code (CH, LI, DE ...)";
        return {};
    };
    const bool debtor = !(b.debtor.name.empty() && b.debtor.street.empty() &&
                          b.debtor.postcode.empty() && b.debtor.town.empty());
    std::string referenceType = "NON";
    if (!IsValidIban(iban) || !(iban.starts_with("CH") || iban.starts_with("LI"))) {
        error = "\"" + EscapeControls(b.iban) + "\" is no valid Swiss or Liechtenstein IBAN";
    } else if (b.currency != "CHF" && b.currency != "EUR") {
        error = "the currency is CHF or EUR, not \"" + EscapeControls(b.currency) + "\"";
    } else if (!(b.amount == 0 || (b.amount >= 0.01 && b.amount <= 999999999.99))) {
        error = "the amount " + AmountText(b.amount) + " is not from 0.01 to 999999999.99";
    } else if (std::string p = addressProblem(b.creditor, "the creditor's"); !p.empty()) {
        error = p;
    } else if (std::string q = debtor ? addressProblem(b.debtor, "the debtor's") : ""; !q.empty()) {
        error = q;
    } else if (TooLong(b.message, 140)) {
        error = "the message takes at most 140 characters";
    } else if (!reference.empty()) {
        if (AllDigits(reference) && reference.size() == 27) {
            referenceType = "QRR";
            if (QrReferenceCheck(reference.substr(0, 26)) != reference[26] - '0')
                error = "the QR reference " + reference + " has a wrong check digit";
            else if (!qrIban)
                error = "a QR reference goes with a QR-IBAN (institution 30000 to 31999)";
        } else if (reference.starts_with("RF") && reference.size() >= 5 && reference.size() <= 25 &&
                   AlphaNumeric(reference)) {
            referenceType = "SCOR";
            if (Mod97(reference.substr(4) + reference.substr(0, 4)) != 1)
                error = "the creditor reference " + reference + " has wrong check digits";
        } else {
            error = "\"" + EscapeControls(b.reference) +
                    "\" is neither a QR reference (27 digits) nor a creditor reference (RF...)";
        }
    }
    if (error.empty() && referenceType != "QRR" && qrIban)
        error = "a QR-IBAN needs a QR reference (27 digits)";
    if (!error.empty()) return {};
    auto address = [](const SwissQrBill::Address& a) {
        return "S\n" + a.name + "\n" + a.street + "\n" + a.number + "\n" + a.postcode + "\n" +
               a.town + "\n" + Upper(a.country) + "\n";
    };
    return "SPC\n0200\n1\n" + iban + "\n" + address(b.creditor) + "\n\n\n\n\n\n\n" +
           (b.amount > 0 ? AmountText(b.amount) : "") + "\n" + b.currency + "\n" +
           (debtor ? address(b.debtor) : "\n\n\n\n\n\n\n") + referenceType + "\n" + reference +
           "\n" + b.message + "\nEPD";
}

}  // namespace tp
