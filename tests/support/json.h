// A small JSON value for the test tools: built, printed on one line, and read
// back by path.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace brevik::testing {

class Json {
public:
    using Array = std::vector<Json>;
    using Object = std::vector<std::pair<std::string, Json>>;   // keeps insertion order

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool b) : v_(b) {}
    Json(int v) : v_(static_cast<int64_t>(v)) {}
    Json(int64_t v) : v_(v) {}
    Json(const char* s) : v_(std::string(s)) {}
    Json(std::string s) : v_(std::move(s)) {}
    Json(Array a) : v_(std::move(a)) {}
    Json(Object o) : v_(std::move(o)) {}

    static Json MakeObject() { return Json(Object{}); }
    static Json MakeArray() { return Json(Array{}); }

    // Adds a member to an object, or an element to an array.
    Json& Set(const std::string& key, Json value);
    Json& Push(Json value);

    bool IsString() const { return std::holds_alternative<std::string>(v_); }
    const std::string& String() const { return std::get<std::string>(v_); }

    // The member or element a path names ("controls.lblInfo.Caption",
    // "dialogs.0.text", "dialogs.-1.text" for the last); null when absent.
    const Json* Find(const std::string& path) const;

    std::string Dump() const;

private:
    std::variant<std::nullptr_t, bool, int64_t, std::string, Array, Object> v_;
};

std::string JsonQuote(const std::string& s);

}  // namespace brevik::testing
