#pragma once

#include <QString>

#include <optional>

// What a receipt carries besides the window's boxes, as the settings file's [receipt] keys
// describe it. Nothing by default: the receipt is then what it always was.
struct ReceiptContent
{
    QString logo;        // a picture file (PNG, JPEG, BMP), centred above the merchant's name
    QString qrText;      // a text or web address printed as a QR code after the closing words
    QString qrImage;     // a picture file of a code (a collection code), used when qrText is empty
    QString qrCaption;   // a line under the code
    bool number = false; // the receipt's number under the date line
    bool bankCapitals = false; // 合计大写 in the People's Bank's form
    // The merchant phone and closing words the owner set here, for the keys the window reads
    // them from at start-up; nullopt: as the file has them.
    std::optional<QString> phone{};
    std::optional<QString> closing{};

    bool hasCode() const { return !qrText.isEmpty() || !qrImage.isEmpty(); }
    bool operator==(const ReceiptContent &) const = default;
};
