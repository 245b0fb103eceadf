// The one-line JSON text in which every answer is stored.
#include "core/base/json.h"
#include "core/storage/storage.h"

#include <gtest/gtest.h>
#include "support/qt_printers.h"

using ilvor::json::Json;
using ilvor::storage::response_text;

// Runs a table of JSON values through response_text, comparing each result with its exact expected
// text and then parsing that text back to the starting value.
TEST(StorageResponseText, WritesTheStoredForm)
{
    // Keys go in as "b" then "a" because the expected text lists them in that order, so sorting
    // the keys on output would fail the case.
    Json ordered = Json::object();
    ordered["b"] = 1;
    ordered["a"] = Json::array({0.25, 0.75});
    const std::vector<std::pair<Json, const char*>> cases = {
        {Json(), "null"},
        {Json(true), "true"},
        {Json(false), "false"},
        {Json(7), "7"},
        {Json(-3), "-3"},
        {Json(12345678901234567890ull), "12345678901234567890"},
        {Json(1.0), "1.0"},
        {Json(2.5), "2.5"},
        {Json(0.1), "0.1"},
        {Json(-0.0), "-0.0"},
        {Json(1e16), "1e+16"},
        {Json(0.00001), "1e-05"},
        {Json::array(), "[]"},
        {Json::object(), "{}"},
        {Json::array({"a", "b"}), R"(["a", "b"])"},
        {ordered, R"({"b": 1, "a": [0.25, 0.75]})"},
        {Json::array({Json::array({1, 2}), Json::object({{"k", nullptr}})}), R"([[1, 2], {"k": null}])"},
        {Json("caf\u00e9"), R"("caf\u00e9")"},
        {Json("\U0001F600"), R"("\ud83d\ude00")"},
        {Json("\u20ac 5"), R"("\u20ac 5")"},
        {Json("a\"b\\c/d"), R"("a\"b\\c/d")"},
        {Json("\n\r\t\b\f"), R"("\n\r\t\b\f")"},
        {Json(std::string("\x01\x1f\x7f", 3)), R"("\u0001\u001f\u007f")"},
        {Json::object({{"caf\u00e9", "x"}}), R"({"caf\u00e9": "x"})"},
    };
    // Every expected text is plain ASCII, so fromLatin1 converts it without loss.
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(response_text(value), QString::fromLatin1(text)) << value.dump();
        // What is stored reads back as the same value.
        EXPECT_EQ(ilvor::json::parse(response_text(value).toUtf8()), value) << text;
    }
}
