/*
 * Builds, searches and writes JSON values kept in a variant. Set and Push grow a tree in place,
 * Find follows a path by calling itself on the rest of it at each level, and Dump writes compact
 * text with strings and keys passed through JsonQuote. Objects are lists of pairs, so keys are
 * written in the order in which they were first set.
 */
#include "json.h"

#include <cstdio>
#include <cstdlib>

namespace brevik::testing {

// An existing key gets the new value and keeps its place. On a value that is no object std::get
// throws. The returned reference may dangle once another key is added, because the list can move.
Json& Json::Set(const std::string& key, Json value) {
    auto& obj = std::get<Object>(v_);
    for (auto& [k, v] : obj) {
        if (k == key) { v = std::move(value); return v; }
    }
    obj.emplace_back(key, std::move(value));
    return obj.back().second;
}

Json& Json::Push(Json value) {
    auto& arr = std::get<Array>(v_);
    arr.push_back(std::move(value));
    return arr.back();
}

const Json* Json::Find(const std::string& path) const {
    if (path.empty()) return this;
    // Split at the first dot outside parentheses ("cmdSkill(3)"); where a key itself
    // holds dots ("Data2.mdb"), the longest key that matches wins.
    std::vector<size_t> dots;
    int depth = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '(') ++depth;
        else if (path[i] == ')') --depth;
        else if (path[i] == '.' && depth == 0) dots.push_back(i);
    }
    dots.push_back(path.size());
    if (const auto* obj = std::get_if<Object>(&v_)) {
        // For "files.Data2.mdb" the keys tried are the whole path, "files.Data2" and then "files",
        // which leaves "Data2.mdb" for the next level.
        for (auto it = dots.rbegin(); it != dots.rend(); ++it) {
            const std::string key = path.substr(0, *it);
            for (const auto& [k, v] : *obj) {
                if (k == key) return *it == path.size() ? &v : v.Find(path.substr(*it + 1));
            }
        }
        return nullptr;
    }
    if (const auto* arr = std::get_if<Array>(&v_)) {
        const std::string key = path.substr(0, dots.front());
        char* tail = nullptr;
        long idx = std::strtol(key.c_str(), &tail, 10);
        if (key.empty() || *tail != '\0') return nullptr;
        // Negative indexes count from the end: -1 in an array of three becomes 2.
        if (idx < 0) idx += static_cast<long>(arr->size());
        if (idx < 0 || static_cast<size_t>(idx) >= arr->size()) return nullptr;
        const Json& e = (*arr)[static_cast<size_t>(idx)];
        return dots.front() == path.size() ? &e : e.Find(path.substr(dots.front() + 1));
    }
    return nullptr;
}

std::string JsonQuote(const std::string& s) {
    std::string out = "\"";
    // Unsigned, because bytes of UTF-8 text could be negative as plain char and be taken for
    // control characters.
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string Json::Dump() const {
    struct Visitor {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int64_t v) const { return std::to_string(v); }
        std::string operator()(const std::string& s) const { return JsonQuote(s); }
        std::string operator()(const Array& a) const {
            std::string out = "[";
            for (size_t i = 0; i < a.size(); ++i) out += (i ? "," : "") + a[i].Dump();
            return out + "]";
        }
        std::string operator()(const Object& o) const {
            std::string out = "{";
            for (size_t i = 0; i < o.size(); ++i) out += (i ? "," : "") + JsonQuote(o[i].first) + ":" + o[i].second.Dump();
            return out + "}";
        }
    };
    return std::visit(Visitor{}, v_);
}

}  // namespace brevik::testing
