// What the template writers share: the legacy rows that keep values a write would drop, and
// the images of an edit of a source's template values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sources/source_templates_db.hpp"

namespace kvr_store::source_templates {

// The origins of the legacy rows the writers add.
inline constexpr std::string_view MOVED_TO_CITATIONS =
    "shared values before the field became per citation";
inline constexpr std::string_view DIFFERENT_CANONICAL =
    "canonical values that differ from the source";
inline constexpr std::string_view REMOVED_TEMPLATE = "removed source template";

// Whether the key is one of the seven whose values the source's own columns hold.
bool is_standard_source_key(std::string_view key);
// The template's field of that key when it is shared, else null.
const kvr_core::source_templates::TemplateField* shared_field(const SourceTemplate& t,
                                                              std::string_view key);

// Adds a `source_template_legacy` row whose payload is {"field_values":…,"template_id":…}
// (null without a template). Only for use inside an edit frame.
Result<void> keep_legacy_values(sqlite::Connection& db, std::int64_t source_id,
                                std::string_view origin, const ValueMap& values,
                                const std::optional<std::string>& template_id);

// source_scope with the source's own row.
Result<RowImages> source_values_scope(sqlite::Connection& db, std::int64_t source_id);

}  // namespace kvr_store::source_templates
