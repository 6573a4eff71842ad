// The source bibliography: one line of text for every master source, sorted alphabetically.
#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "kvr_core/unicode.hpp"
#include "kvr_store/db/store.hpp"
#include "sources/source_templates_db.hpp"

namespace kvr_store::source_templates {

namespace {

using kvr_core::model::MasterSource;

// The templates already read, by id (none for an id the tree no longer has), so that a list of
// many sources reads each template once.
using TemplateCache = std::map<std::string, std::optional<SourceTemplate>, std::less<>>;

// The pointer refers into the cache and stays valid while more templates are added, because
// std::map does not move its nodes. A null result means the tree has no such template, and that
// answer is cached too. A failed read is returned without being cached.
Result<const SourceTemplate*> cached_template(Store& store, TemplateCache& cache,
                                              const std::string& template_id) {
  auto found = cache.find(template_id);
  if (found == cache.end())
    found = cache.emplace(template_id, KVR_TRY(store.get_source_template_db(template_id))).first;
  return found->second ? &*found->second : nullptr;
}

// The template's bibliography format is used when the source has a template that can be found;
// otherwise the line is built from the well-known fields.
Result<SourceBibliography> entry_of(Store& store, TemplateCache& cache,
                                    const MasterSource& source) {
  SourceBibliography entry;
  entry.source_id = source.id;
  const auto template_id = KVR_TRY(source_template(store, source.id));
  const SourceTemplate* t =
      template_id ? KVR_TRY(cached_template(store, cache, *template_id)) : nullptr;
  // This covers both a source without a template and one naming a template the tree lacks.
  // entry.template_id stays unset in either case.
  if (t == nullptr) {
    KVR_READ(entry.text, plain_bibliography_text(store, source));
    return entry;
  }
  const auto values = KVR_TRY(effective_values(store, source.id, {}));
  entry.text = kvr_core::source_templates::render(t->fields, t->bibliography_format, values);
  entry.template_id = t->id;
  if (!kvr_core::unicode::is_blank(t->category)) entry.category = t->category;
  return entry;
}

// The value trimmed and stripped of its final full stops; none when nothing is left.
std::optional<std::string> part(const ValueMap& values, const std::string& key) {
  const auto found = values.find(key);
  if (found == values.end()) return std::nullopt;
  // The view points into the string held by the map, so the result is copied before it is
  // returned.
  std::string_view text = kvr_core::unicode::trim(found->second);
  while (!text.empty() && text.back() == '.') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// The separator appears only between two present values; a lone value is returned as it is, and
// two absent ones give none.
std::optional<std::string> joined(const std::optional<std::string>& first,
                                  const std::optional<std::string>& second,
                                  std::string_view separator) {
  if (first && second) return fmt::format("{}{}{}", *first, separator, *second);
  return first ? first : second;
}

}  // namespace

// Each piece gets one closing full stop, which is why part() strips those already there. Author
// "Smith, J.", title "Parish Records", location "Leeds", publisher "Oak Press" and date "1901"
// give "Smith, J. Parish Records. Leeds: Oak Press, 1901." Without a location the last piece is
// "Oak Press, 1901." A source with none of these values gives an empty text.
Result<std::string> plain_bibliography_text(Store& store, const MasterSource& source) {
  const auto values = KVR_TRY(effective_values(store, source.id, {}));
  const auto place_and_publisher =
      joined(part(values, "publisher_location"), part(values, "publisher"), ": ");
  const auto publication = joined(place_and_publisher, part(values, "published_date"), ", ");
  std::string text;
  for (const auto& piece : {part(values, "author"), part(values, "title"), publication}) {
    if (!piece) continue;
    if (!text.empty()) text += ' ';
    text += *piece;
    text += '.';
  }
  return text;
}

Result<SourceBibliography> bibliography_entry(Store& store, const MasterSource& source) {
  TemplateCache cache;
  return entry_of(store, cache, source);
}

// One cache serves the whole list. An error on any one source fails the call, so no partial list
// is returned.
Result<std::vector<SourceBibliography>> bibliography_entries(Store& store) {
  TemplateCache cache;
  struct Keyed {
    std::string key;
    SourceBibliography entry;
  };
  std::vector<Keyed> keyed;
  for (const auto& source : KVR_TRY(store.list_master_sources())) {
    auto entry = KVR_TRY(entry_of(store, cache, source));
    // Braced initializers are evaluated left to right, so the key is taken from the text before
    // the entry is moved away.
    keyed.push_back({kvr_core::unicode::to_lower(entry.text), std::move(entry)});
  }
  // std::string compares as unsigned bytes, which for UTF-8 is code-point order.
  std::ranges::sort(keyed, [](const Keyed& a, const Keyed& b) {
    // The source id breaks ties between equal texts, which keeps the order repeatable although
    // this sort is not stable.
    return std::tie(a.key, a.entry.source_id) < std::tie(b.key, b.entry.source_id);
  });
  std::vector<SourceBibliography> entries;
  entries.reserve(keyed.size());
  for (auto& item : keyed) entries.push_back(std::move(item.entry));
  return entries;
}

}  // namespace kvr_store::source_templates
