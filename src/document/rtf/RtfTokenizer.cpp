/*
 * Cuts RTF bytes into tokens in a single forward pass. next() looks at one byte to choose between
 * braces, literal text and a backslash, and hands backslash plus letter to controlWord(). Both
 * share pos, which moves past what was consumed. Token words are views into the input, so the
 * bytes must outlive the tokens.
 */
#include "document/rtf/RtfTokenizer.h"

#include <limits>

namespace {
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for anything that is not a hex digit, which next() also uses to stand for the end of
// the data.
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}

RtfTokenizer::Token RtfTokenizer::next()
{
    Token token;
    while (pos < data.size() && (data[pos] == '\r' || data[pos] == '\n'))
        ++pos;
    if (pos >= data.size())
        return token;
    const char c = data[pos];
    if (c == '{') {
        ++pos;
        token.type = Type::GroupStart;
        return token;
    }
    if (c == '}') {
        ++pos;
        token.type = Type::GroupEnd;
        return token;
    }
    if (c != '\\') {
        const qsizetype start = pos;
        while (pos < data.size() && data[pos] != '\\' && data[pos] != '{' && data[pos] != '}'
               && data[pos] != '\r' && data[pos] != '\n')
            ++pos;
        token.type = Type::Text;
        token.word = data.sliced(start, pos - start);
        return token;
    }
    ++pos;
    if (pos >= data.size()) {
        token.type = Type::ControlSymbol;  // a lone backslash at the very end: nothing to show
        return token;
    }
    if (isLetter(data[pos]))
        return controlWord();
    const char symbol = data[pos++];
    if (symbol == '\'') {
        const int high = pos < data.size() ? hexValue(data[pos]) : -1;
        const int low = pos + 1 < data.size() ? hexValue(data[pos + 1]) : -1;
        if (high < 0 || low < 0) {
            token.type = Type::ControlSymbol;  // a broken \' is dropped
            token.symbol = '\'';
            return token;
        }
        pos += 2;
        token.type = Type::HexByte;
        token.byte = static_cast<unsigned char>(high * 16 + low);
        return token;
    }
    token.type = Type::ControlSymbol;
    // A backslash before a raw line end is a paragraph mark, whichever end it is.
    token.symbol = symbol == '\r' ? '\n' : symbol;
    // Takes in the LF of a CR LF pair, so the two bytes make one paragraph mark.
    if (symbol == '\r' && pos < data.size() && data[pos] == '\n')
        ++pos;
    return token;
}

RtfTokenizer::Token RtfTokenizer::controlWord()
{
    Token token;
    token.type = Type::ControlWord;
    const qsizetype start = pos;
    while (pos < data.size() && isLetter(data[pos]))
        ++pos;
    if (pos - start > maxWordLength) {
        token.type = Type::Invalid;
        return token;
    }
    token.word = data.sliced(start, pos - start);
    bool negative = false;
    // A minus belongs to the number only if a digit follows. In \b-x the word is b, and "-x" is
    // left as text.
    if (pos + 1 < data.size() && data[pos] == '-' && isDigit(data[pos + 1])) {
        negative = true;
        ++pos;
    }
    if (pos < data.size() && isDigit(data[pos])) {
        qint64 value = 0;
        int digits = 0;
        while (pos < data.size() && isDigit(data[pos])) {
            // Ten digits at most keep the sum far inside 64 bits, so the int range check below
            // sees the true value.
            if (++digits > maxParameterDigits) {
                token.type = Type::Invalid;
                return token;
            }
            value = value * 10 + (data[pos++] - '0');
        }
        if (negative)
            value = -value;
        if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
            token.type = Type::Invalid;
            return token;
        }
        token.parameter = int(value);
        token.hasParameter = true;
    }
    // One space merely ends the word and is swallowed; a second one is text.
    if (pos < data.size() && data[pos] == ' ')
        ++pos;
    if (token.word == "bin" && token.hasParameter) {
        // Compared with the bytes left instead of adding to pos first, so the skip cannot run past
        // the end.
        if (token.parameter < 0 || token.parameter > data.size() - pos) {
            token.type = Type::Invalid;
            return token;
        }
        pos += token.parameter;
    }
    return token;
}
