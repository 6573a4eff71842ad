/*
 * Builds indented JSON text in out_ piece by piece, two spaces to a level. Keys, brackets and
 * plain values first pass through before_value, which places commas and line breaks from the stack
 * in levels_ and the after_key_ flag. Inside an object each value must follow its key, and each
 * open needs its close.
 */
#include "pretty_json.hpp"

#include "kvr_core/json.hpp"

namespace kivora_app::pretty_json {

void Writer::new_line(std::size_t depth) {
  out_ += '\n';
  out_.append(2 * depth, ' ');
}

void Writer::before_value() {
  // A value stays on its key's line, since key has already written the comma and indent for the
  // pair.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ += ',';
  level.empty = false;
  new_line(levels_.size());
}

void Writer::open(char bracket, bool object) {
  before_value();
  out_ += bracket;
  levels_.push_back({object});
}

void Writer::close() {
  const Level level = levels_.back();
  levels_.pop_back();
  // The level is popped first, so the bracket lines up with the parent's depth: column 0 for the
  // outermost container. One that took no values closes on the same line, as "[]".
  if (!level.empty) new_line(levels_.size());
  out_ += level.object ? '}' : ']';
}

void Writer::key(std::string_view name) {
  before_value();
  kvr_core::json::append_string(out_, name);
  out_ += ": ";
  after_key_ = true;
}

void Writer::text(std::string_view value) {
  before_value();
  kvr_core::json::append_string(out_, value);
}

void Writer::optional_text(const std::optional<std::string>& value) {
  if (value) {
    text(*value);
  } else {
    null();
  }
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void Writer::number(std::uint64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void Writer::number(std::int64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::value(const nlohmann::ordered_json& value) {
  if (value.is_object()) {
    open_object();
    for (const auto& [name, member] : value.items()) {
      key(name);
      this->value(member);
    }
    close();
  } else if (value.is_array()) {
    open_array();
    for (const auto& element : value) this->value(element);
    close();
  } else if (value.is_string()) {
    text(value.get_ref<const std::string&>());
  } else {
    before_value();
    out_ += kvr_core::json::dump(value);
  }
}

void Writer::texts(const std::vector<std::string>& values) {
  open_array();
  for (const auto& one : values) text(one);
  close();
}

}  // namespace kivora_app::pretty_json
