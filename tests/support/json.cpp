#include "json.h"

#include <cstdio>
#include <cstdlib>

namespace brevik::testing {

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
    const Json* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        // Keys such as "cmdSkill(3)" hold no dot; split on dots outside parentheses.
        size_t end = start;
        int depth = 0;
        while (end < path.size() && (path[end] != '.' || depth > 0)) {
            if (path[end] == '(') ++depth;
            if (path[end] == ')') --depth;
            ++end;
        }
        const std::string key = path.substr(start, end - start);
        if (const auto* obj = std::get_if<Object>(&cur->v_)) {
            const Json* next = nullptr;
            for (const auto& [k, v] : *obj) {
                if (k == key) { next = &v; break; }
            }
            cur = next;
        } else if (const auto* arr = std::get_if<Array>(&cur->v_)) {
            char* tail = nullptr;
            long idx = std::strtol(key.c_str(), &tail, 10);
            if (key.empty() || *tail != '\0') return nullptr;
            if (idx < 0) idx += static_cast<long>(arr->size());
            cur = (idx >= 0 && static_cast<size_t>(idx) < arr->size()) ? &(*arr)[static_cast<size_t>(idx)] : nullptr;
        } else {
            return nullptr;
        }
        if (end >= path.size()) break;
        start = end + 1;
    }
    return cur;
}

std::string JsonQuote(const std::string& s) {
    std::string out = "\"";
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
