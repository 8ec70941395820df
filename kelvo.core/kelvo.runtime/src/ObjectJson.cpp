#include <kelvo/Annotation.h>
#include <kelvo/Object.h>
#include <kelvo/Utils.h>

#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <sstream>
#include <string_view>
#include <variant>

namespace Kelvo::Core {

namespace {

using Visited = std::unordered_set<const Object*>;

// Strings are escaped as JSON requires, so the text always parses.
void writeEscapedCharacters(std::ostream& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '\t': out << "\\t"; break;
            case '\n': out << "\\n"; break;
            case '\r': out << "\\r"; break;
            case '"': out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[7];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out << escaped;
                } else {
                    out << c;
                }
        }
    }
}

void writeEscaped(std::ostream& out, std::string_view text) {
    out << '"';
    writeEscapedCharacters(out, text);
    out << '"';
}

// At most six significant digits, as a default text stream writes them.
void writeNumber(std::ostream& out, double value) {
    if (!std::isfinite(value)) {
        out << "null";
        return;
    }
    std::ostringstream number;
    number << value;
    out << number.str();
}

void writeHeader(std::ostream& out, const Object& object) {
    out << "\"__name\":";
    writeEscaped(out, object.getName());
    out << ",\"__uuid\":";
    writeEscaped(out, object.getUuid());
    out << ",\"__type_list\":[";
    const auto& types = object.getTypeList();
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (i != 0) out << ',';
        writeEscaped(out, types[i]);
    }
    out << ']';
}

void writeAnnotation(std::ostream& out, const Object& object, const Annotation& annotation) {
    // The key is the name after a dot. It is written in place, not joined into
    // a new string first: that join trips a false -Wrestrict in GCC 12 at -O3.
    out << ",\".";
    writeEscapedCharacters(out, annotation.getNameToken().lexeme);
    out << "\":";
    try {
        if (annotation.isNumber()) {
            writeNumber(out, annotation.asNumber());
        } else if (annotation.isTrue()) {
            out << "true";
        } else if (annotation.isFalse()) {
            out << "false";
        } else if (annotation.isString()) {
            writeEscaped(out, annotation.asString());
        } else {
            SPDLOG_ERROR("Unexpected annotation value in Object::writeMembersAsJson for {}", object.getName());
            out << "null";
        }
    } catch (const std::exception& error) {
        // A literal such as 1e999 has no double: the text stays valid JSON.
        SPDLOG_ERROR("Annotation {} of {} cannot be written as JSON: {}", annotation.getNameToken().lexeme,
                     object.getName(), error.what());
        out << "null";
    }
}

// The writer walks the object graph with an explicit stack of pending steps,
// so that deep graphs and deeply nested arrays cannot exhaust the native stack.
struct Text {
    std::string text;
};
// A value to write: the one it holds, or the one `in_place` points at (an
// element of an array that a step below on the stack keeps alive), so that
// the elements of nested arrays are written where they are, never copied.
struct Value {
    const Object* writer;
    Any value;
    const Any* in_place = nullptr;
};
// The end of an array, keeping the array alive while its elements are written.
struct CloseArray {
    Any array;
};
struct Members {
    ObjectPtr keep;
    Object* object;
};
struct Annotations {
    Object* object;
};
struct Leave {
    const Object* object;
};
using Step = std::variant<Text, Value, CloseArray, Members, Annotations, Leave>;

class JsonWriter {
public:
    JsonWriter(std::ostream& out, Visited& visited, bool follow_refs)
        : out(out), visited(visited), follow_refs(follow_refs) {}

    void run(Step first) {
        steps.push_back(std::move(first));
        while (!steps.empty()) {
            Step step = std::move(steps.back());
            steps.pop_back();
            std::visit([this](auto& s) { handle(s); }, step);
        }
    }

private:
    void handle(Text& s) { out << s.text; }

    void handle(Leave& s) { visited.erase(s.object); }

    void handle(CloseArray&) { out << ']'; }

    void handle(Annotations& s) {
        for (const auto& annotation : s.object->getAnnotations()) {
            if (annotation) writeAnnotation(out, *s.object, *annotation);
        }
    }

    void handle(Members& s) {
        writeHeader(out, *s.object);
        EntryVector entries;
        s.object->extractEntriesTo(entries);
        steps.push_back(Annotations{s.object});
        for (std::size_t i = entries.size(); i-- > 0;) {
            steps.push_back(Value{s.object, std::move(entries[i].second)});
            std::ostringstream key;
            key << ',';
            writeEscaped(key, entries[i].first);
            key << ':';
            steps.push_back(Text{key.str()});
        }
    }

    void handle(Value& s) {
        const Any& v = s.in_place ? *s.in_place : s.value;
        switch (v.getType()) {
            case AnyType::Object: {
                ObjectPtr object = v.asObject();
                out << '{';
                if (!follow_refs && !object->getUuid().empty()) {
                    writeHeader(out, *object);
                    out << '}';
                } else if (visited.count(object.get())) {
                    SPDLOG_ERROR("Loop detected for {} in {}", object->getName(), s.writer->getName());
                    out << '}';
                } else {
                    visited.insert(object.get());
                    Object* raw = object.get();
                    steps.push_back(Text{"}"});
                    steps.push_back(Leave{raw});
                    steps.push_back(Members{std::move(object), raw});
                }
                break;
            }
            case AnyType::Array: {
                // The elements stay where they are: moving the array into the
                // closing step keeps its storage, and so their places.
                const Any* elements = v.asArray().data();
                const std::size_t count = v.asArray().size();
                out << '[';
                if (s.in_place) {
                    steps.push_back(Text{"]"});
                } else {
                    steps.push_back(CloseArray{std::move(s.value)});
                }
                for (std::size_t i = count; i-- > 0;) {
                    steps.push_back(Value{s.writer, Any(), &elements[i]});
                    if (i != 0) steps.push_back(Text{","});
                }
                break;
            }
            case AnyType::Real: writeNumber(out, v.asReal()); break;
            case AnyType::Int: out << v.asInt(); break;
            case AnyType::String: writeEscaped(out, v.asString()); break;
            case AnyType::Bool: out << (v.asBool() ? "true" : "false"); break;
            case AnyType::Undefined: out << "null"; break;
        }
    }

    std::ostream& out;
    Visited& visited;
    bool follow_refs;
    std::vector<Step> steps;
};

}  // namespace

void Object::writeMembersAsJson(std::ostream& stream, Visited& visited, bool follow_refs) {
    JsonWriter(stream, visited, follow_refs).run(Members{nullptr, this});
}

void Object::writeValueAsJson(std::ostream& stream, const Any& value, Visited& visited, bool follow_refs) {
    JsonWriter(stream, visited, follow_refs).run(Value{this, Any(), &value});
}

std::string Object::toJson(bool follow_refs) {
    std::ostringstream out;
    Visited visited{this};
    out << '{';
    writeMembersAsJson(out, visited, follow_refs);
    out << '}';
    return out.str();
}

}  // namespace Kelvo::Core
