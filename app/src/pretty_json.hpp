// The pretty JSON writer of the application's state files: two blanks of indentation per level,
// one member or element per line, ": " after a key, "[]" and "{}" for empty containers and no
// final line break. Values are appended as they come, without a tree; strings are escaped as
// in every compact reply.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivora_app::pretty_json {

class Writer {
 public:
  void open_object() { open('{', true); }
  void open_array() { open('[', false); }
  // Closes the innermost object or array.
  void close();

  // Starts a member of the innermost object; the next value is its value.
  void key(std::string_view name);

  void text(std::string_view value);
  void optional_text(const std::optional<std::string>& value);
  void boolean(bool value);
  void number(std::uint64_t value);
  void number(std::int64_t value);
  void null();
  // Any stored value, nested containers pretty-printed the same way.
  void value(const nlohmann::ordered_json& value);
  void texts(const std::vector<std::string>& values);

  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  struct Level {
    bool object;
    bool empty = true;
  };
  void open(char bracket, bool object);
  // The separator and indentation before a value, unless it follows its key.
  void before_value();
  void new_line(std::size_t depth);

  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

}  // namespace kivora_app::pretty_json
