#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Splits RTF bytes into tokens: groups, control words with their optional signed parameter,
// control symbols, hex bytes and runs of literal text. Raw CR and LF are dropped, and the data
// of \binN is stepped over here, bounds-checked.
class RtfTokenizer {
public:
    enum class Type { End, GroupStart, GroupEnd, ControlWord, ControlSymbol, HexByte, Text, Invalid };

    struct Token {
        Type type = Type::End;
        QByteArrayView word;  // a control word's letters, or a run of literal text
        int parameter = 0;
        bool hasParameter = false;
        char symbol = 0;        // a control symbol's character
        unsigned char byte = 0; // a \'hh byte
    };

    static constexpr int maxWordLength = 64;
    static constexpr int maxParameterDigits = 10;

    explicit RtfTokenizer(QByteArrayView data) : data(data) {}

    // The next token; Invalid when the input breaks a limit (an over-long word or parameter,
    // \bin beyond the end).
    Token next();
    qsizetype position() const { return pos; }

private:
    Token controlWord();

    QByteArrayView data;
    qsizetype pos = 0;
};
