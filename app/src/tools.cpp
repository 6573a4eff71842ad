#include "kivora_app/tools.hpp"

#include "kvr_core/date.hpp"
#include "reply_json.hpp"

namespace kivora_app::tools {

DateCheck date_check(const std::string& text, std::optional<bool> month_first,
                     std::optional<std::int32_t> double_cutoff) {
  kvr_core::date::DateEntryOptions options;
  options.month_first = month_first.value_or(false);
  options.double_cutoff = double_cutoff;
  auto checked = kvr_core::date::check_date_entry(text, options);
  if (!checked) return {std::nullopt, checked.error().message(), {}};
  if (!*checked) return {};
  return {std::move((*checked)->normalized), std::nullopt, std::move((*checked)->notes)};
}

void append_json(std::string& out, const DateCheck& check) {
  kvr_core::json::ObjectWriter(out)
      .field("normalized", check.normalized)
      .field("error", check.error)
      .field("notes", check.notes);
}

}  // namespace kivora_app::tools
