#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantora {

// Writes JSON text straight into a string, with no tree of values first: a scan of thousands of
// cache folders is printed every second by `scan --watch --json`, and building it as a tree cost
// more than the scan. Text that is not UTF-8 is written with U+FFFD in place of each bad byte,
// since file names on Linux may hold any byte. Callers open and close what they begin, in order.
class JsonWriter {
public:
    enum class Layout { indented, oneLine };
    explicit JsonWriter(Layout layout) : layout_(layout) {}

    JsonWriter& beginObject() { return open('{'); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray() { return open('['); }
    JsonWriter& endArray() { return close(']'); }
    // The name of the next member of the object at hand.
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(std::uint64_t number);
    JsonWriter& value(bool truth);
    JsonWriter& value(double number); // a value without a JSON form (NaN, infinity) is null
    JsonWriter& null();
    template <typename T> JsonWriter& value(const std::optional<T>& maybe) { return maybe ? value(*maybe) : null(); }
    // A member of the object at hand: its name, then its value.
    template <typename T> JsonWriter& member(std::string_view name, const T& memberValue) {
        key(name);
        return value(memberValue);
    }

    // A value written before by a one-line writer (`finishValue`), taken as it stands.
    JsonWriter& written(std::string_view json);

    // The text written, with a final newline.
    std::string finish() &&;
    // The text of the one value written, without the newline, for `written`.
    std::string finishValue() && { return std::move(text_); }

private:
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);
    // The separator and line break due before a value or a key in the container at hand.
    void beforeElement();
    void breakLine();
    void appendEscaped(std::string_view text);

    Layout layout_;
    std::string text_;
    std::vector<bool> containerIsEmpty_; // one per open container, innermost last
    bool afterKey_ = false;
};

} // namespace vantora
