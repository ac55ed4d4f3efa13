// A small JSON reader for tests that check printed JSON: parses one value
// and offers lookups by key and index. Malformed input gives a Null value
// and ok() false.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ruvex::testing_json {

// A recursive descent parser and the tree it builds. Parse calls ParseValue, which calls itself
// for the members of objects and arrays, all moving one shared position through the text. An error
// only clears a flag that is never set again, and Parse then returns a Null value in place of the
// partial tree. A Value keeps a separate field for each kind of content, and type says which one
// counts.
struct Value {
  enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<Value> array;
  std::map<std::string, Value> object;

  // A missing key gives a shared Null that lives as long as the program, so lookups can be
  // chained: v["a"]["b"] is Null when "a" is absent. A stored null looks the same; has() tells
  // them apart.
  const Value& operator[](const std::string& key) const {
    static const Value kNull;
    auto it = object.find(key);
    return it == object.end() ? kNull : it->second;
  }
  const Value& operator[](size_t index) const {
    static const Value kNull;
    return index < array.size() ? array[index] : kNull;
  }
  bool isNull() const { return type == Type::Null; }
  // Cuts off the fraction, so 2.9 gives 2; a value that is not a number gives 0.
  int asInt() const { return int(number); }
  size_t size() const { return type == Type::Array ? array.size() : object.size(); }
  bool has(const std::string& key) const { return object.count(key) != 0; }
};

class Reader {
 public:
  explicit Reader(const std::string& text) : s_(text) {}
  Value Parse() {
    Value v = ParseValue();
    Skip();
    // Only white space may follow the value: "1 2" is an error.
    if (i_ != s_.size()) ok_ = false;
    return ok_ ? v : Value();
  }
  bool ok() const { return ok_; }

 private:
  void Skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  // Skips white space even when the character then does not match, so callers need not skip it
  // before trying another.
  bool Eat(char c) {
    Skip();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  std::string ParseString() {
    std::string out;
    if (!Eat('"')) {
      ok_ = false;
      return out;
    }
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) break;
      char e = s_[i_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = std::stoul(s_.substr(i_, 4), nullptr, 16);
          i_ += 4;
          if (code < 0x80) out += char(code);
          else ok_ = false;  // the printer escapes only control characters
          break;
        }
        default: out += e;
      }
    }
    if (!Eat('"')) ok_ = false;
    return out;
  }
  Value ParseValue() {
    Value v;
    Skip();
    if (i_ >= s_.size()) {
      ok_ = false;
      return v;
    }
    char c = s_[i_];
    if (c == '{') {
      ++i_;
      v.type = Value::Type::Object;
      if (Eat('}')) return v;
      do {
        std::string key = ParseString();
        if (!Eat(':')) ok_ = false;
        // A repeated key overwrites the earlier one. The loop stops at the first error, and a
        // comma before the closing brace is one, since a key must follow it.
        v.object[key] = ParseValue();
      } while (ok_ && Eat(','));
      if (!Eat('}')) ok_ = false;
    } else if (c == '[') {
      ++i_;
      v.type = Value::Type::Array;
      if (Eat(']')) return v;
      do v.array.push_back(ParseValue());
      while (ok_ && Eat(','));
      if (!Eat(']')) ok_ = false;
    } else if (c == '"') {
      v.type = Value::Type::String;
      v.string = ParseString();
    } else if (s_.compare(i_, 4, "true") == 0 || s_.compare(i_, 5, "false") == 0) {
      v.type = Value::Type::Bool;
      v.boolean = s_[i_] == 't';
      i_ += v.boolean ? 4 : 5;
    } else if (s_.compare(i_, 4, "null") == 0) {
      i_ += 4;
    } else {
      size_t used = 0;
      try {
        v.number = std::stod(s_.substr(i_), &used);
      } catch (...) {
        ok_ = false;
      }
      v.type = Value::Type::Number;
      // stod reports how much it read: for "12,3" used is 2 and parsing goes on at the comma. If
      // it throws, used stays 0.
      i_ += used;
      if (used == 0) ok_ = false;
    }
    return v;
  }
  std::string s_;
  size_t i_ = 0;
  bool ok_ = true;
};

}  // namespace ruvex::testing_json
