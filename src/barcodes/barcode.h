#pragma once
// The barcodes/ area: barcodes and QR codes as shapes to draw (through zint), and the payment
// codes' contents. It may use: core. The map of all areas is docs/architecture.md.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export.h"

namespace tp {

// The symbologies a report draws: linear Code 128 and EAN-13, two-dimensional QR Code and Data
// Matrix, and the two payment codes that are QR codes with a prescribed content and error
// correction: the Swiss QR-bill (with the Swiss cross in its middle) and the EPC credit transfer
// code ("GiroCode").
enum class Symbology { Code128, Ean13, Qr, DataMatrix, SwissQr, Epc };

// "code128", "ean13", "qr", "datamatrix", "swiss-qr", "epc"; unset for any other name.
TP_EXPORT std::optional<Symbology> SymbologyNamed(std::string_view name);
TP_EXPORT std::string_view NameOf(Symbology symbology);
// The names SymbologyNamed knows, for messages: "code128, ean13, ...".
TP_EXPORT std::string SymbologyNames();
TP_EXPORT bool IsTwoDimensional(Symbology symbology);

// A symbol as rectangles to draw, in modules (the narrowest bar, or one square of a
// two-dimensional code) from its top-left corner, quiet zones included.
struct TP_EXPORT BarcodeShape {
    struct Bar {
        double x = 0, y = 0, width = 0, height = 0;
        bool light =
            false;  // drawn in the background's colour over what is below (the Swiss cross)
    };
    double width = 0;
    double height = 0;  // a linear code's bars are 1 high: they take the height they are drawn in
    std::vector<Bar> bars;
    std::string text;  // the human-readable line of a linear code; "" for two-dimensional ones
};

// The symbol of `data` (UTF-8). Unset, with `error` saying what is wrong with the data, when it
// cannot be encoded: "EAN-13 takes 12 or 13 digits, not \"12AB\"". An EPC or Swiss code's data is
// its whole content (EpcContent, SwissQrContent).
TP_EXPORT std::optional<BarcodeShape> EncodeBarcode(Symbology symbology, std::string_view data,
                                                    std::string& error);

// An IBAN with its check digits right (ISO 13616: blanks allowed, letters in either case).
TP_EXPORT bool IsValidIban(std::string_view iban);

// A credit transfer in euros as the EPC code carries it (EPC069-12, version 002, UTF-8): the
// beneficiary's name and IBAN, the BIC (may be empty inside the EEA), the amount (0.01 to
// 999,999,999.99; 0 leaves it for the payer), and either a structured creditor reference or a
// free text for the beneficiary.
struct TP_EXPORT EpcTransfer {
    std::string name;
    std::string iban;
    std::string bic;
    double amount = 0;
    std::string reference;
    std::string text;
};
// The code's content; empty with `error` naming the field that is wrong.
TP_EXPORT std::string EpcContent(const EpcTransfer& transfer, std::string& error);

// A payment part of a Swiss QR-bill (version 0200, structured addresses): the creditor's account
// (an IBAN of Switzerland or Liechtenstein) and address, the amount in CHF or EUR (0: left for the
// payer), the debtor's address (may be left empty), a reference (a QR reference of 27 digits, a
// creditor reference "RF..." or none) and a message.
struct TP_EXPORT SwissQrBill {
    struct Address {
        std::string name, street, number, postcode, town, country;
    };
    std::string iban;
    Address creditor;
    double amount = 0;
    std::string currency = "CHF";
    Address debtor;
    std::string reference;
    std::string message;
};
// The code's content; empty with `error` naming the field that is wrong.
TP_EXPORT std::string SwissQrContent(const SwissQrBill& bill, std::string& error);

}  // namespace tp
