#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "gedcom/record_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/gedcom/import_media.hpp"
#include "kvr_migrate/gedcom/import_sources.hpp"
#include "kvr_migrate/gedcom/kept_extras.hpp"
#include "kvr_migrate/relationships.hpp"

namespace kvr_migrate::gedcom {

namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_gedcom::FamRecord;
using kvr_store::Result;

std::optional<std::int64_t> partner(ImportState& state, const FamRecord& family,
                                    const kvr_core::OptionalText& xref) {
  if (!xref) return std::nullopt;
  auto found = state.persons.find(xref->view());
  if (found != state.persons.end()) return found->second;
  state.summary.errors.push_back(
      fmt::format("family {} references unknown parent @{}@", family.xref, *xref));
  return std::nullopt;
}

// Only a couple of two known partners is shared; a family missing one makes its own couple,
// so that it neither joins a partnerless couple of the tree nor pools its children with
// another family of the same single parent. A new couple keeps the husband as its first
// partner: for partners of unknown sex that order is all that tells HUSB from WIFE, and
// putting the lower row id first would swap them whenever the wife's record came first.
Result<std::int64_t> couple_of(kvr_store::Store& store, ImportState& state,
                               const FamRecord& family) {
  const auto husband = partner(state, family, family.husband);
  const auto wife = partner(state, family, family.wife);
  if (husband && wife) {
    if (const auto existing = KVR_TRY(store.find_couple(husband, wife))) return *existing;
  }
  return store.create_relationship(husband, wife);
}

// The status the family's events give, strongest first; none leaves the couple's own.
std::optional<std::string_view> family_status(const FamRecord& family) {
  auto has = [&](std::string_view tag) {
    return std::ranges::any_of(family.facts,
                               [&](const kvr_gedcom::GFact& fact) { return fact.tag == tag; });
  };
  if (has("ANUL")) return "annulled";
  if (has("DIV")) return "divorced";
  if (has("MARR")) return "married";
  return std::nullopt;
}

std::string_view nature_of(const kvr_core::OptionalText& pedi) {
  if (!pedi) return "birth";
  const std::string value = kvr_core::unicode::ascii_lower(pedi->view());
  if (value == "foster") return "foster";
  if (value == "adopted" || value == "adoptive") return "adopted";
  if (value == "sealed" || value == "sealing") return "sealed";
  return "birth";
}

// What the family step looks up across records: each cross-reference's first individual, and
// the couples whose extras this import has written.
struct FamilyContext {
  kvr_core::StringMap<const kvr_gedcom::IndiRecord*> individuals;
  std::unordered_set<std::int64_t> couples_written;
};

// The PEDI of the child's FAMC line to the family, if the child has one with a PEDI.
kvr_core::OptionalText pedi_of(const FamilyContext& context, std::string_view child,
                               std::string_view family) {
  auto record = context.individuals.find(child);
  if (record == context.individuals.end()) return std::nullopt;
  for (const kvr_gedcom::FamcLink& link : record->second->famc) {
    if (link.family == family) return link.pedi;
  }
  return std::nullopt;
}

Result<void> report_duplicate(kvr_store::Store& store, ImportState& state, const FamRecord& family,
                              std::string_view child_xref, std::int64_t relationship_id,
                              std::int64_t child_id, const kvr_core::OptionalText& pedi,
                              std::string_view nature, const relationships::Natures& existing) {
  const std::string detail = pedi ? fmt::format("PEDI {} (parent type {})", *pedi, nature)
                                  : fmt::format("default parent type {} (no PEDI)", nature);
  std::string outcome;
  if (existing.first == nature && existing.second == nature) {
    outcome = fmt::format("the duplicate's {} matched it, so nothing was lost", detail);
  } else {
    nlohmann::ordered_json kept;
    kept["child_xref"] = child_xref;
    kept["family_xref"] = family.xref.view();
    kept["nature"] = nature;
    kept["pedi"] = pedi ? nlohmann::ordered_json(pedi->view()) : nlohmann::ordered_json();
    KVR_TRY(store.set_setting(fmt::format("gedcom:duplicate-parentage:{}:{}:{}:{}", relationship_id,
                                          child_id, family.xref, child_xref),
                              kept.dump()));
    outcome = fmt::format(
        "the duplicate's {} was not applied; it is kept in the tree's import metadata", detail);
  }
  state.summary.errors.push_back(relationships::duplicate_attachment_message(
      store, child_id, relationship_id, fmt::format("@{}@ in @{}@", child_xref, family.xref),
      existing, outcome));
  return {};
}

Result<void> import_children(kvr_store::Store& store, ImportState& state,
                             const FamilyContext& context, const FamRecord& family,
                             std::int64_t relationship_id) {
  for (const kvr_core::Text& child_xref : family.children) {
    auto child = state.persons.find(child_xref.view());
    if (child == state.persons.end()) {
      state.summary.errors.push_back(
          fmt::format("family {} references unknown child @{}@", family.xref, child_xref));
      continue;
    }
    const auto pedi = pedi_of(context, child_xref.view(), family.xref.view());
    const std::string_view nature = nature_of(pedi);
    const auto existing =
        KVR_TRY(relationships::attach_child(store, relationship_id, child->second, nature));
    if (existing) {
      KVR_TRY(report_duplicate(store, state, family, child_xref.view(), relationship_id,
                               child->second, pedi, nature, *existing));
    }
  }
  return {};
}

Result<void> import_family(kvr_store::Store& store, ImportState& state, const FamRecord& family,
                           FamilyContext& context) {
  const std::int64_t id = KVR_TRY(couple_of(store, state, family));
  const LinkTarget couple{LinkTargetKind::Relationship, id};
  state.couples.insert(id);
  // A record without a cross-reference has nothing pointing to it.
  if (!family.xref.empty()) {
    state.families[family.xref.str()] = id;
    state.pointers[fmt::format("@{}@", family.xref)] = fmt::format("@F{}@", id);
  }
  for (const kvr_gedcom::GFact& fact : family.facts) {
    KVR_TRY(import_fact(store, state, fact, couple, "relationship", false));
  }
  if (auto status = family_status(family)) KVR_TRY(store.set_relationship_status(id, *status));
  KVR_TRY(import_children(store, state, context, family, id));
  for (const kvr_gedcom::SourceRef& citation : *family.citations) {
    KVR_TRY(import_citations(store, state, citation, couple));
  }
  KVR_TRY(import_media(store, state, *family.media, couple));
  const auto notes = KVR_TRY(add_import_notes(
      store, state, couple, *family.notes, *family.notes_private, family.extras->note_positions));
  kvr_gedcom::ExchangeExtras extras = *family.extras;
  resolve_nested_unknown(extras.nested_unknown, "NOTE", notes);
  // A second family of the same couple adds its kept lines to the first's.
  if (context.couples_written.insert(id).second) {
    KVR_TRY(import_extras(store, state, LinkTargetKind::Relationship, id, extras));
  } else {
    KVR_TRY(append_extras(store, state, LinkTargetKind::Relationship, id, extras));
  }
  ++state.summary.families;
  return {};
}

}  // namespace

Result<void> import_families(kvr_store::Store& store, ImportState& state,
                             const Progress* progress) {
  FamilyContext context;
  context.individuals.reserve(state.data.individuals.size());
  for (const kvr_gedcom::IndiRecord& record : state.data.individuals) {
    context.individuals.try_emplace(record.xref.str(), &record);
  }
  PhaseProgress phase(progress, "families", state.data.families.size());
  for (const FamRecord& family : state.data.families) {
    KVR_TRY(import_family(store, state, family, context));
    phase.step();
  }
  return {};
}

Result<void> import_spouse_orders(kvr_store::Store& store, ImportState& state) {
  for (const kvr_gedcom::IndiRecord& record : state.data.individuals) {
    auto person = state.persons.find(record.xref.view());
    if (person == state.persons.end()) continue;
    const std::vector<std::int64_t> order = ranked_spouses(record, state.families);
    if (!order.empty()) KVR_TRY(store.write_spouse_order(person->second, order));
  }
  return {};
}

}  // namespace kvr_migrate::gedcom
