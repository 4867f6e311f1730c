/*
 * Checks the exact text JsonWriter produces, and reads much of it back with nlohmann::json as an
 * independent judge. Each writer makes one document: values and containers are added in order,
 * then finish is called on the moved writer and returns the text, ended by one line break in
 * either layout. Strings, numbers and nested containers are tested in turn.
 */
#include "cli/json_writer.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace vantora {
namespace {

// Writes a lone string as a whole document, so the result carries the quotes and finish's line
// break too.
std::string oneString(std::string_view text) {
    JsonWriter json(JsonWriter::Layout::oneLine);
    json.value(text);
    return std::move(json).finish();
}

// Every text must come out as JSON that a strict reader accepts, with the same code points;
// bytes that are not UTF-8 (file names may hold any) each become U+FFFD.
TEST(JsonWriter, WritesAnyBytesAsTextThatReadsBackTheSame) {
    using namespace std::string_literals;
    // Replacement goes byte by byte: the two bytes of a cut three-byte sequence give two U+FFFD,
    // an encoded surrogate gives three. The s suffix keeps text after a NUL, where a plain literal
    // would end.
    const struct {
        std::string text;
        std::string written;
        std::string readBack;
    } cases[] = {
        {"After Effects/25.0", "\"After Effects/25.0\"", "After Effects/25.0"},
        {"say \"hi\" \\ there", R"("say \"hi\" \\ there")", "say \"hi\" \\ there"},
        {"two\nlines\r\tend", R"("two\nlines\r\tend")", "two\nlines\r\tend"},
        {"cut\0here\x1f\x7f"s, "\"cut\\u0000here\\u001f\x7f\"", "cut\0here\x1f\x7f"s},
        {"Caf\u00e9 \U0001F600", "\"Caf\u00e9 \U0001F600\"", "Caf\u00e9 \U0001F600"},
        {"latin1 \xe9t\xe9", "\"latin1 \ufffdt\ufffd\"", "latin1 \ufffdt\ufffd"},
        {"cut short \xe6\x97", "\"cut short \ufffd\ufffd\"", "cut short \ufffd\ufffd"},
        {"surrogate \xed\xa0\x80", "\"surrogate \ufffd\ufffd\ufffd\"", "surrogate \ufffd\ufffd\ufffd"},
        {"", "\"\"", ""},
    };
    for (const auto& c : cases) {
        const std::string written = oneString(c.text);
        EXPECT_EQ(written, c.written + "\n");
        // parse throws on malformed JSON or bytes that are not UTF-8, so this checks validity as
        // well as content.
        EXPECT_EQ(nlohmann::json::parse(written).get<std::string>(), c.readBack) << written;
    }
}

TEST(JsonWriter, WritesNumbersExactlyAndKeepsRealsReal) {
    // A whole real keeps its ".0", as a bare 16 would read back as an integer. NaN and infinity
    // have no JSON form and become null, so they skip the float check below.
    const struct {
        double number;
        std::string written;
    } reals[] = {{23.54001235961914, "23.54001235961914"},
                 {16.0, "16.0"},
                 {0.5, "0.5"},
                 {1e21, "1e+21"},
                 {std::numeric_limits<double>::quiet_NaN(), "null"},
                 {std::numeric_limits<double>::infinity(), "null"}};
    for (const auto& c : reals) {
        JsonWriter json(JsonWriter::Layout::oneLine);
        json.value(c.number);
        const std::string written = std::move(json).finish();
        EXPECT_EQ(written, c.written + "\n");
        if (c.written != "null") {
            EXPECT_TRUE(nlohmann::json::parse(written).is_number_float()) << written;
        }
    }

    JsonWriter json(JsonWriter::Layout::oneLine);
    // 2^64 - 1 has no exact double; a detour through one would print 18446744073709551616.
    json.value(std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(std::move(json).finish(), "18446744073709551615\n");
}

TEST(JsonWriter, LaysOutNestedContainersIndentedOrOnOneLine) {
    // The same calls feed both layouts, so only white space may differ. An empty optional is
    // written as null, and empty containers stay closed on one line even when indented.
    const auto write = [](JsonWriter::Layout layout) {
        JsonWriter json(layout);
        json.beginObject()
            .key("apps")
            .beginArray()
            .beginObject()
            .member("name", "Ae")
            .member("limit", std::optional<double>())
            .key("items")
            .beginArray()
            .endArray()
            .endObject()
            .value(true)
            .endArray()
            .key("empty")
            .beginObject()
            .endObject()
            .endObject();
        return std::move(json).finish();
    };
    EXPECT_EQ(write(JsonWriter::Layout::oneLine), R"({"apps":[{"name":"Ae","limit":null,"items":[]},true],"empty":{}})"
                                                  "\n");
    EXPECT_EQ(write(JsonWriter::Layout::indented), R"({
  "apps": [
    {
      "name": "Ae",
      "limit": null,
      "items": []
    },
    true
  ],
  "empty": {}
}
)");
}

} // namespace
} // namespace vantora
