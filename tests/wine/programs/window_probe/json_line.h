// One JSON object per output line, written as pure ASCII: text outside ASCII goes out as \uXXXX
// escapes of its UTF-16 units, so no code page between the window probe and the reader matters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class JsonLine {
public:
    JsonLine& Field(std::string_view name, std::wstring_view text) {
        Key(name);
        Quote(text);
        return *this;
    }
    JsonLine& Field(std::string_view name, const wchar_t* text) {
        return Field(name, std::wstring_view(text));
    }
    JsonLine& Field(std::string_view name, int64_t number) {
        Key(name);
        out_ += std::to_string(number);
        return *this;
    }
    JsonLine& Field(std::string_view name, bool flag) {
        Key(name);
        out_ += flag ? "true" : "false";
        return *this;
    }
    // Inserts already formatted JSON (an array or object built by another JsonLine).
    JsonLine& Raw(std::string_view name, std::string_view json) {
        Key(name);
        out_ += json;
        return *this;
    }
    std::string Text() const { return out_ + "}"; }

private:
    void Key(std::string_view name) {
        out_ += out_.size() == 1 ? "\"" : ",\"";
        out_ += name;
        out_ += "\":";
    }
    void Quote(std::wstring_view text) {
        out_ += '"';
        for (wchar_t c : text) {
            if (c == L'"' || c == L'\\') {
                out_ += '\\';
                out_ += static_cast<char>(c);
            } else if (c >= 0x20 && c < 0x7F) {
                out_ += static_cast<char>(c);
            } else {
                char escape[8];
                static const char kHex[] = "0123456789abcdef";
                unsigned unit = static_cast<uint16_t>(c);
                escape[0] = '\\';
                escape[1] = 'u';
                for (int i = 0; i < 4; ++i) escape[2 + i] = kHex[(unit >> (12 - 4 * i)) & 0xF];
                out_.append(escape, 6);
            }
        }
        out_ += '"';
    }

    std::string out_ = "{";
};
