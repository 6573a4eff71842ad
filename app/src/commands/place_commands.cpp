/*
 * Answers the place fields, web links and attachment panes, mostly by passing one store call
 * through with_tree for reading or edit_tree for changing. Work that does not need the tree is
 * kept outside those calls: place_check uses only the gazetteer, place_suggestions adds countries
 * after its tree search, and open_web_link copies the link out before it turns to the browser.
 */
#include "commands/place_commands.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "commands/app_handle.hpp"
#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/gazetteer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/db/records.hpp"
#include "kvr_store/people/queries.hpp"
#include "kvr_store/places/places.hpp"

namespace kivora_app::commands {

namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::Place;
using kvr_store::Store;

constexpr std::int64_t TREE_SUGGESTIONS = 10;
constexpr std::size_t COUNTRY_SUGGESTIONS = 5;
constexpr std::string_view LINK_GONE = "The web link no longer exists in this tree";

// Compares whole names and ignores case for ASCII letters only, so "NORWAY" matches "Norway" but
// "éire" does not match "Éire".
bool named_already(const std::vector<PlaceSuggestion>& list, std::string_view name) {
  return std::ranges::any_of(list, [&](const PlaceSuggestion& s) {
    return kvr_core::unicode::equals_ignore_ascii_case(s.name, name);
  });
}

}  // namespace

Reply<std::vector<Place>> list_places(AppState& state, std::optional<std::int64_t> limit) {
  return with_tree(state, [&](Store& store) -> Reply<std::vector<Place>> {
    return as_sql_text(kvr_store::places::list_by_name(store, limit.value_or(PLACE_LIST_LIMIT)));
  });
}

PlaceCheck place_check(const std::string& text) {
  auto parts = Place::parse_parts(text);
  PlaceCheck check;
  // A refused text returns with only the error filled in; the country and the normalised text keep
  // their initial state.
  if (!parts) {
    check.error = parts.error().text;
    return check;
  }
  // Searched from the end because the country is normally written last. In "Georgia, USA" the last
  // part is tried first, so if it resolves, "Georgia" is not taken for the country.
  for (auto part = parts->rbegin(); part != parts->rend(); ++part) {
    if (auto country = kvr_core::gazetteer::resolve_country(*part)) {
      check.country_code = std::string(country->code);
      break;
    }
  }
  std::string joined;
  for (const auto& part : *parts) {
    // The separator goes in only once there is text before it, so "Oslo" and "Norway" become
    // "Oslo, Norway" without a leading comma.
    if (!joined.empty()) joined += ", ";
    joined += part;
  }
  check.normalized = std::move(joined);
  return check;
}

Reply<std::int64_t> create_place(const std::string& name, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::workflows::create_place(store, name));
  });
}

Reply<std::vector<PlaceSuggestion>> place_suggestions(const std::string& query, AppState& state) {
  const std::string trimmed(kvr_core::unicode::trim(query));
  if (trimmed.empty()) return std::vector<PlaceSuggestion>{};
  // Tree places are collected first and so stay ahead of the countries. A failed search ends the
  // command here, and no countries are offered in its place.
  auto list = KVR_TRY(with_tree(state, [&](Store& store) -> Reply<std::vector<PlaceSuggestion>> {
    auto places =
        KVR_TRY(as_text(kvr_store::queries::search_places(store, trimmed, TREE_SUGGESTIONS)));
    std::vector<PlaceSuggestion> out;
    for (auto& place : places)
      out.push_back({std::move(place.name), "tree", place.id, std::move(place.country_code)});
    return out;
  }));
  for (const auto* country : kvr_core::gazetteer::suggest_countries(trimmed, COUNTRY_SUGGESTIONS)) {
    // The list is already cut to 5 countries when names are skipped, and skipped ones are not
    // replaced: with 2 named already, at most 3 are added. A tree place "Oslo, Norway" does not
    // hide the country "Norway".
    if (named_already(list, country->name)) continue;
    list.push_back(
        {std::string(country->name), "gazetteer", std::nullopt, std::string(country->code)});
  }
  return list;
}

Reply<std::int64_t> save_web_link(std::optional<std::int64_t> id,
                                  const std::optional<LinkTarget>& target, const std::string& title,
                                  const std::string& url, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::workflows::save_web_link(store, id, target, title, url));
  });
}

Reply<void> delete_web_link(std::int64_t id, AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(kvr_store::workflows::delete_web_link(store, id));
  });
}

Reply<std::vector<kvr_store::workflows::WebLink>> list_web_links(const LinkTarget& target,
                                                                 AppState& state) {
  return with_tree(state, [&](Store& store) {
    return as_text(kvr_store::workflows::list_web_links(store, target));
  });
}

Reply<void> open_web_link(std::int64_t id, AppState& state, AppHandle& app) {
  auto link = KVR_TRY(with_tree(
      state, [&](Store& store) { return as_text(kvr_store::workflows::get_web_link(store, id)); }));
  // A tree or store error has already returned above; an empty result means that the lookup worked
  // but found no link with this id.
  if (!link) return std::unexpected(std::string(LINK_GONE));
  // The stored address is tested each time it is opened, since open_in_browser passes on whatever
  // it is given. The refusal includes the address so that the user can still copy it.
  if (!kvr_store::workflows::is_openable_web_address(link->url))
    return std::unexpected(fmt::format(
        "Kivora only opens http and https links. Copy this address to open it yourself: {}",
        link->url));
  return open_in_browser(link->url, app);
}

Reply<void> open_in_browser(const std::string& address, AppHandle& app) {
  auto opened = app.open_uri(address);
  if (!opened)
    return std::unexpected(fmt::format("Could not open the browser: {}", opened.error()));
  return {};
}

Reply<kvr_store::attachments::AttachmentCounts> attachment_counts(const LinkTarget& target,
                                                                  AppState& state) {
  return with_tree(state, [&](Store& store) {
    return as_text(kvr_store::attachments::attachment_counts(store, target));
  });
}

Reply<std::vector<kvr_store::attachments::ResolvedTarget>> resolve_targets(
    const std::vector<LinkTarget>& targets, AppState& state) {
  return with_tree(
      state, [&](Store& store) -> Reply<std::vector<kvr_store::attachments::ResolvedTarget>> {
        std::vector<kvr_store::attachments::ResolvedTarget> out;
        // Repeated targets are not merged, so the answer at position i belongs to the target at
        // position i.
        out.reserve(targets.size());
        for (const auto& target : targets)
          out.push_back(KVR_TRY(as_text(kvr_store::attachments::resolve_target(store, target))));
        return out;
      });
}

}  // namespace kivora_app::commands
