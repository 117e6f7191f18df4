// Whether the table tools' output is well-formed: a JSON value (RFC 8259,
// UTF-8), and CSV records (RFC 4180) split into their fields.
#pragma once

#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace output_check {

// Checks text by reading forward from its start and stopping at the first thing out of place. The
// JSON side is a recursive descent: value() picks a reader by the next character, and members()
// calls back into value() for what an array or object holds. They share the cursor at_, and a
// false is passed straight up, so nothing is restored after a failure. Cursor and depth are not
// reset either, which makes a reader good for one whole_value() call. The CSV side is a plain loop
// that gathers characters into a field, fields into a record and records into the result.
class json_reader {
public:
    explicit json_reader(std::string_view text) : text_(text) {}

    // One value and nothing after it but blanks.
    bool whole_value() {
        if (!value()) return false;
        blanks();
        return at_ == text_.size();
    }

private:
    bool value() {
        // Bounds the recursion: 200 arrays inside one another pass, a 201st is refused. The early
        // returns leave the count raised, which does not matter because they end the whole parse.
        if (++depth_ > 200) return false;
        blanks();
        bool ok = false;
        if (at_ >= text_.size()) return false;
        switch (text_[at_]) {
            case '{': ok = members('}', true); break;
            case '[': ok = members(']', false); break;
            case '"': ok = string(); break;
            case 't': ok = word("true"); break;
            case 'f': ok = word("false"); break;
            case 'n': ok = word("null"); break;
            default: ok = number(); break;
        }
        --depth_;
        return ok;
    }
    bool members(char close, bool keyed) {
        ++at_;
        blanks();
        if (take(close)) return true;
        do {
            blanks();
            if (keyed) {
                if (at_ >= text_.size() || text_[at_] != '"' || !string()) return false;
                blanks();
                if (!take(':')) return false;
            }
            // A value must follow each comma, so [1,] fails here: the ']' is taken for the start
            // of a number and has no digits.
            if (!value()) return false;
            blanks();
        } while (take(','));
        return take(close);
    }
    // Entered with at_ on the opening quote; on success leaves it just past the closing one.
    bool string() {
        ++at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++at_ >= text_.size()) return false;
                const char e = text_[at_];
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i)
                        if (++at_ >= text_.size() ||
                            !std::isxdigit(static_cast<unsigned char>(text_[at_])))
                            return false;
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
                // Both kinds of escape get here with at_ on their last character, the single
                // letter or the fourth hex digit.
                ++at_;
            } else if (c >= 0x80) {
                // The lead byte's top bits give the length: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives
                // 4, and a continuation byte such as 0xA9 gives 0.
                const size_t length = (c >> 5) == 0x6    ? 2
                                      : (c >> 4) == 0xE  ? 3
                                      : (c >> 3) == 0x1E ? 4
                                                         : 0;
                // 0xC0 and 0xC1 would spell a character below 0x80 in two bytes. The bounds test
                // must precede the loop, which reads up to at_ + length - 1.
                if (length == 0 || (length == 2 && c < 0xC2) || at_ + length > text_.size())
                    return false;
                for (size_t k = 1; k < length; ++k)
                    if ((static_cast<unsigned char>(text_[at_ + k]) >> 6) != 0x2) return false;
                at_ += length;
            } else {
                ++at_;
            }
        }
        return false;
    }
    bool number() {
        const size_t start = at_;
        take('-');
        // A leading 0 stands alone: of 01 only the 0 is consumed, and the caller fails on the 1
        // left over.
        if (take('0')) {
        } else if (!digits()) {
            return false;
        }
        if (take('.') && !digits()) return false;
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        return at_ > start;
    }
    bool digits() {
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ > start;
    }
    bool word(std::string_view w) {
        // substr stops at the end of the text, so a cut-off "tru" simply compares unequal.
        if (text_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }
    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void blanks() {
        while (at_ < text_.size() &&
               std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos)
            ++at_;
    }

    std::string_view text_;
    // The next byte to read. It never passes text_.size(); beyond that, substr in word() would
    // throw.
    size_t at_ = 0;
    int depth_ = 0;
};

inline bool is_json(std::string_view text) { return json_reader(text).whole_value(); }

// Every line a JSON value.
inline bool is_json_lines(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Refuses a last line without '\n', and an empty line too, since is_json needs a value.
        // Empty text passes.
        if (end == std::string_view::npos || !is_json(text.substr(0, end))) return false;
        text.remove_prefix(end + 1);
    }
    return true;
}

// The records of CSV text, each ended by CRLF; nullopt when a quote is out
// of place or the text does not end a record.  An empty line is a record
// of one empty field.
inline std::optional<std::vector<std::vector<std::string>>> csv_records(std::string_view text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    size_t at = 0;
    while (at < text.size()) {
        // A quote opens a quoted field only while the field is empty; the one in a"b falls through
        // to the refusal below.
        if (text[at] == '"' && field.empty()) {
            for (++at;; ++at) {
                if (at >= text.size()) return std::nullopt;
                if (text[at] == '"') {
                    // A doubled quote stands for one, so "a""b" gives a"b; a single one closes the
                    // field.
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        field += '"';
                        ++at;
                    } else {
                        ++at;
                        break;
                    }
                } else {
                    field += text[at];
                }
            }
            // A '\r' is let through here, but the next pass refuses it unless '\n' follows.
            if (at < text.size() && text[at] != ',' && text[at] != '\r') return std::nullopt;
            continue;
        }
        if (text[at] == ',') {
            record.push_back(field);
            field.clear();
            ++at;
        } else if (text.substr(at, 2) == "\r\n") {
            record.push_back(field);
            field.clear();
            records.push_back(record);
            record.clear();
            at += 2;
        } else if (text[at] == '"' || text[at] == '\n' || text[at] == '\r') {
            return std::nullopt;
        } else {
            field += text[at++];
        }
    }
    if (!record.empty() || !field.empty()) return std::nullopt;
    return records;
}

}  // namespace output_check
