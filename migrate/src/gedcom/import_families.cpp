#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <ranges>
#include <unordered_map>
#include <unordered_set>

#include "gedcom/record_writer.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/gedcom/import_media.hpp"
#include "kvr_migrate/gedcom/import_sources.hpp"
#include "kvr_migrate/gedcom/kept_extras.hpp"
#include "kvr_migrate/relationships.hpp"
#include "kvr_store/db/bulk_load.hpp"
#include "kvr_store/db/import_rows.hpp"

namespace kvr_migrate::gedcom {

namespace {

using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_gedcom::FamRecord;
using relationships::Natures;

std::optional<std::int64_t> partner(ImportState& state, const FamRecord& family,
                                    const kvr_core::OptionalText& xref) {
  if (!xref) return std::nullopt;
  auto found = state.persons.find(xref->view());
  if (found != state.persons.end()) return found->second;
  state.summary.errors.push_back(
      fmt::format("family {} references unknown parent @{}@", family.xref, *xref));
  return std::nullopt;
}

// A couple this import made, as its row holds it or will hold it.
struct NewCouple {
  std::optional<std::int64_t> person1;
  std::optional<std::int64_t> person2;
  std::int64_t order1 = 0;
  std::int64_t order2 = 0;
  std::string_view status;  // one of family_status's texts
  std::int32_t children = 0;
  bool in_file = false;
  // The orders its row went into the file with, once it is there.
  std::pair<std::int64_t, std::int64_t> written;
};

constexpr std::size_t NO_LINK = SIZE_MAX;

struct NewChildLink {
  std::int64_t child = 0;
  std::int64_t relationship = 0;
  std::string_view nature;  // one of nature_of's texts
  std::int64_t order = 0;
  std::size_t next_of_child = NO_LINK;  // the child's next link
};

// What the families' rows need to know of a person of this import.
struct Partaker {
  std::int64_t highest_order = 0;    // of the person's couples
  std::size_t first_link = NO_LINK;  // as a child
  std::size_t last_link = NO_LINK;
};

// The couples and child links of the families. Every partner and child is a person of this
// import, so whatever the store's one-at-a-time operations would look up (the couple of two
// partners, a partner's highest spouse order, a couple's last child, a child's preferred link,
// an earlier link of the same child) is known here, and the rows go in many to a statement
// once the spouse orders are final. A couple goes in early only when a step reads its row.
class FamilyRows {
 public:
  // The people of this import are numbered from `first_person`, `people` of them.
  FamilyRows(std::int64_t first_couple, std::int64_t first_person, std::size_t people)
      : first_couple_(first_couple), first_person_(first_person), people_(people) {}

  // Room for the families' couples and child links at most, made once.
  void reserve(const std::vector<FamRecord>& families) {
    std::size_t children = 0;
    for (const FamRecord& family : families) children += family.children.size();
    couples_.reserve(families.size());
    links_.reserve(children);
  }

  std::optional<std::int64_t> find(std::int64_t first, std::int64_t second) const {
    auto found = by_partners_.find(std::minmax(first, second));
    if (found == by_partners_.end()) return std::nullopt;
    return found->second;
  }

  // As Store::create_relationship numbers it: both sides before the row.
  std::int64_t create(kvr_store::Store& store, std::optional<std::int64_t> person1,
                      std::optional<std::int64_t> person2) {
    const std::int64_t id = first_couple_ + static_cast<std::int64_t>(couples_.size());
    NewCouple couple;
    couple.person1 = person1;
    couple.person2 = person2;
    if (person1) couple.order1 = person(*person1).highest_order + 1;
    if (person2) couple.order2 = person(*person2).highest_order + 1;
    if (person1) person(*person1).highest_order = couple.order1;
    if (person2) {
      std::int64_t& highest = person(*person2).highest_order;
      highest = std::max(highest, couple.order2);  // a couple of one person with themself
    }
    if (person1 && person2) by_partners_.try_emplace(std::minmax(*person1, *person2), id);
    couples_.push_back(couple);
    store.log_change("relationship", id, "create", "");
    return id;
  }

  Result<void> set_status(kvr_store::Store& store, std::int64_t id, std::string_view status) {
    NewCouple& couple = at(id);
    couple.status = status;
    if (couple.in_file) KVR_TRY(store.set_relationship_status(id, status));
    return {};
  }

  // The earlier link of the child to the couple, or none after linking it as
  // Store::add_child_to_relationship would.
  std::optional<Natures> attach_child(kvr_store::Store& store, std::int64_t relationship,
                                      std::int64_t child, std::string_view nature) {
    Partaker& linked = person(child);
    for (std::size_t at = linked.first_link; at != NO_LINK; at = links_[at].next_of_child) {
      if (links_[at].relationship == relationship) {
        return Natures{std::string(links_[at].nature), std::string(links_[at].nature)};
      }
    }
    const std::size_t index = links_.size();
    links_.push_back({.child = child,
                      .relationship = relationship,
                      .nature = nature,
                      .order = ++at(relationship).children,
                      .next_of_child = NO_LINK});
    if (linked.last_link == NO_LINK) {
      linked.first_link = index;
    } else {
      links_[linked.last_link].next_of_child = index;
    }
    linked.last_link = index;
    store.log_change("child_link", child, "add", std::to_string(relationship));
    return std::nullopt;
  }

  // As Store::write_spouse_order leaves them: the ranked couples first, then the person's
  // others in their order.
  void order_spouses(std::int64_t person_id, const std::vector<std::int64_t>& ranked) {
    if (spouses_.empty()) index_spouses();
    std::vector<std::int64_t> order;
    for (std::int64_t id : ranked)
      if (std::ranges::find(order, id) == order.end()) order.push_back(id);
    const auto offset = static_cast<std::size_t>(person_id - first_person_);
    std::vector<std::int64_t> others(spouses_.begin() + spouse_starts_[offset],
                                     spouses_.begin() + spouse_starts_[offset + 1]);
    std::ranges::sort(others, {}, [&](std::int64_t id) {
      const NewCouple& couple = at(id);
      return std::pair{couple.person1 == person_id ? couple.order1 : couple.order2, id};
    });
    for (std::int64_t id : others)
      if (std::ranges::find(order, id) == order.end()) order.push_back(id);
    for (std::size_t i = 0; i < order.size(); ++i) {
      NewCouple& couple = at(order[i]);
      const auto number = static_cast<std::int64_t>(i + 1);
      if (couple.person1 == person_id) {
        couple.order1 = number;
      } else if (couple.person2 == person_id) {
        couple.order2 = number;
      }
    }
  }

  // The couples not yet in the file, with their orders as they stand.
  Result<void> write_couples(kvr_store::Store& store) {
    for (; unwritten_ < couples_.size(); ++unwritten_) {
      NewCouple& couple = couples_[unwritten_];
      KVR_TRY(couple_rows_.add(store, first_couple_ + static_cast<std::int64_t>(unwritten_),
                               couple.person1, couple.person2, couple.status, couple.order1,
                               couple.order2));
      couple.in_file = true;
      couple.written = {couple.order1, couple.order2};
    }
    return couple_rows_.flush(store);
  }

  // Every row, the spouse orders final: the couples, the orders of those that went in early,
  // then the child links, which need their couples.
  Result<void> finish(kvr_store::Store& store) {
    for (std::size_t i = 0; i < unwritten_; ++i) {
      const NewCouple& couple = couples_[i];
      if (couple.written == std::pair{couple.order1, couple.order2}) continue;
      KVR_TRY(kvr_store::import_rows::set_spouse_orders(
          store, first_couple_ + static_cast<std::int64_t>(i), couple.order1, couple.order2));
    }
    KVR_TRY(write_couples(store));
    kvr_store::import_rows::ChildLinkRows rows;
    for (std::size_t i = 0; i < links_.size(); ++i) {
      const NewChildLink& link = links_[i];
      // A child's first link is its preferred one.
      const bool preferred = person(link.child).first_link == i;
      KVR_TRY(rows.add(store, link.child, link.relationship, link.nature, link.order, preferred));
    }
    return rows.flush(store);
  }

 private:
  NewCouple& at(std::int64_t id) { return couples_[static_cast<std::size_t>(id - first_couple_)]; }
  Partaker& person(std::int64_t id) {
    return people_[static_cast<std::size_t>(id - first_person_)];
  }

  // Each person's couples in the order they were made, one list after another.
  void index_spouses() {
    spouse_starts_.assign(people_.size() + 1, 0);
    auto each_side = [&](auto&& visit) {
      for (std::size_t i = 0; i < couples_.size(); ++i) {
        const NewCouple& couple = couples_[i];
        const auto id = first_couple_ + static_cast<std::int64_t>(i);
        if (couple.person1) visit(*couple.person1, id);
        if (couple.person2 && couple.person2 != couple.person1) visit(*couple.person2, id);
      }
    };
    each_side([&](std::int64_t partner, std::int64_t) {
      ++spouse_starts_[static_cast<std::size_t>(partner - first_person_) + 1];
    });
    for (std::size_t i = 1; i < spouse_starts_.size(); ++i)
      spouse_starts_[i] += spouse_starts_[i - 1];
    spouses_.resize(spouse_starts_.back());
    std::vector<std::size_t> filled(spouse_starts_.begin(), spouse_starts_.end() - 1);
    each_side([&](std::int64_t partner, std::int64_t id) {
      spouses_[filled[static_cast<std::size_t>(partner - first_person_)]++] = id;
    });
  }

  std::int64_t first_couple_;
  std::int64_t first_person_;
  std::vector<NewCouple> couples_;  // by id, from first_couple_
  std::size_t unwritten_ = 0;       // the couples before it are in the file
  std::vector<Partaker> people_;    // by id, from first_person_
  std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> by_partners_;
  std::vector<NewChildLink> links_;
  std::vector<std::size_t> spouse_starts_;
  std::vector<std::int64_t> spouses_;
  kvr_store::import_rows::CoupleRows couple_rows_;
};

// Only a couple of two known partners is shared; a family missing one makes its own couple,
// so that it neither joins a partnerless couple of the tree nor pools its children with
// another family of the same single parent. A new couple keeps the husband as its first
// partner: for partners of unknown sex that order is all that tells HUSB from WIFE, and
// putting the lower row id first would swap them whenever the wife's record came first.
std::int64_t couple_of(kvr_store::Store& store, ImportState& state, FamilyRows& rows,
                       const FamRecord& family) {
  const auto husband = partner(state, family, family.husband);
  const auto wife = partner(state, family, family.wife);
  if (husband && wife) {
    if (const auto existing = rows.find(*husband, *wife)) return *existing;
  }
  return rows.create(store, husband, wife);
}

// The status the family's events give, strongest first; none leaves the couple's own. An
// event written with the value "N" says it did not happen ("1 DIV N": not divorced), so it
// gives no status; the fact itself is kept as written.
std::optional<std::string_view> family_status(const FamRecord& family) {
  auto denied = [](const kvr_gedcom::GFact& fact) {
    return fact.value && kvr_core::unicode::ascii_lower(fact.value->view()) == "n";
  };
  auto has = [&](std::string_view tag) {
    return std::ranges::any_of(family.facts, [&](const kvr_gedcom::GFact& fact) {
      return fact.tag == tag && !denied(fact);
    });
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

// What the family step looks up across records: each cross-reference's first individual, the
// couples whose extras this import has written with the first family written to each, and the
// rows of the families.
struct FamilyContext {
  FamilyContext(std::int64_t first_couple, std::int64_t first_person, std::size_t people)
      : rows(first_couple, first_person, people) {}

  kvr_core::StringMap<const kvr_gedcom::IndiRecord*> individuals;
  std::unordered_set<std::int64_t> extras_written;
  std::unordered_map<std::int64_t, std::string_view> first_family;
  FamilyRows rows;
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
                              std::string_view nature, const Natures& existing) {
  const std::string detail = pedi ? fmt::format("PEDI {} (parent type {})", *pedi, nature)
                                  : fmt::format("default parent type {} (no PEDI)", nature);
  std::string outcome;
  if (existing.first == nature && existing.second == nature) {
    outcome = fmt::format("the duplicate's {} matched it, so nothing was lost", detail);
  } else {
    std::string kept;
    kvr_core::json::ObjectWriter(kept)
        .field("child_xref", child_xref)
        .field("family_xref", family.xref)
        .field("nature", nature)
        .field("pedi", pedi);
    KVR_TRY(store.set_setting(fmt::format("gedcom:duplicate-parentage:{}:{}:{}:{}", relationship_id,
                                          child_id, family.xref, child_xref),
                              kept));
    outcome = fmt::format(
        "the duplicate's {} was not applied; it is kept in the tree's import metadata", detail);
  }
  state.summary.errors.push_back(relationships::duplicate_attachment_message(
      store, child_id, relationship_id, fmt::format("@{}@ in @{}@", child_xref, family.xref),
      existing, outcome));
  return {};
}

Result<void> import_children(kvr_store::Store& store, ImportState& state, FamilyContext& context,
                             const FamRecord& family, std::int64_t relationship_id) {
  for (const kvr_core::Text& child_xref : family.children) {
    auto child = state.persons.find(child_xref.view());
    if (child == state.persons.end()) {
      state.summary.errors.push_back(
          fmt::format("family {} references unknown child @{}@", family.xref, child_xref));
      continue;
    }
    const auto pedi = pedi_of(context, child_xref.view(), family.xref.view());
    const std::string_view nature = nature_of(pedi);
    const auto existing = context.rows.attach_child(store, relationship_id, child->second, nature);
    if (existing) {
      // The message names the couple's partners from its row.
      KVR_TRY(context.rows.write_couples(store));
      KVR_TRY(report_duplicate(store, state, family, child_xref.view(), relationship_id,
                               child->second, pedi, nature, *existing));
    }
  }
  return {};
}

Result<void> import_family(kvr_store::Store& store, ImportState& state, const FamRecord& family,
                           FamilyContext& context) {
  const std::int64_t id = couple_of(store, state, context.rows, family);
  const LinkTarget couple{LinkTargetKind::Relationship, id};
  state.couples.insert(id);
  // The summary counts the families the tree holds: a second family of a couple joins the first.
  if (const auto [first, fresh] = context.first_family.try_emplace(id, family.xref.view()); fresh) {
    ++state.summary.families;
  } else {
    state.summary.errors.push_back(fmt::format(
        "families @{}@ and @{}@ have the same partners and were joined into one family; the "
        "events and children of both are kept",
        first->second, family.xref));
  }
  // A record without a cross-reference has nothing pointing to it.
  if (!family.xref.empty()) {
    state.families[family.xref.str()] = id;
  }
  for (const kvr_gedcom::GFact& fact : family.facts) {
    KVR_TRY(import_fact(store, state, fact, couple, "relationship", false));
  }
  if (auto status = family_status(family)) KVR_TRY(context.rows.set_status(store, id, *status));
  KVR_TRY(import_children(store, state, context, family, id));
  for (const kvr_gedcom::SourceRef& citation : *family.citations) {
    KVR_TRY(import_citations(store, state, citation, couple));
  }
  // Notes and media check and link their owner's row.
  if (!family.media.empty() || !family.notes.empty()) KVR_TRY(context.rows.write_couples(store));
  KVR_TRY(import_media(store, state, *family.media, couple));
  const auto notes = KVR_TRY(add_import_notes(
      store, state, couple, *family.notes, *family.notes_private, family.extras->note_positions));
  kvr_gedcom::ExchangeExtras extras = *family.extras;
  resolve_nested_unknown(extras.nested_unknown, "NOTE", notes);
  // A second family of the same couple adds its kept lines to the first's.
  if (context.extras_written.insert(id).second) {
    KVR_TRY(import_extras(store, state, LinkTargetKind::Relationship, id, extras));
  } else {
    KVR_TRY(append_extras(store, state, LinkTargetKind::Relationship, id, extras));
  }
  return {};
}

}  // namespace

Result<void> import_families(kvr_store::Store& store, ImportState& state,
                             const Progress* progress) {
  // The people of this import were numbered one after another.
  std::int64_t first_person = 0;
  std::size_t people = 0;
  if (!state.persons.empty()) {
    const auto [low, high] = std::ranges::minmax(state.persons | std::views::values);
    first_person = low;
    people = static_cast<std::size_t>(high - low + 1);
  }
  FamilyContext context(KVR_TRY(kvr_store::import_rows::next_relationship_id(store)), first_person,
                        people);
  context.individuals.reserve(state.data.individuals.size());
  for (const kvr_gedcom::IndiRecord& record : state.data.individuals) {
    context.individuals.try_emplace(record.xref.str(), &record);
  }
  context.rows.reserve(state.data.families);
  PhaseProgress phase(progress, "families", state.data.families.size());
  for (const FamRecord& family : state.data.families) {
    KVR_TRY(import_family(store, state, family, context));
    // A new tree's indexes of the people are built on the writer thread while the other
    // families are worked out: after the first, whose rows had the store read what it numbers
    // new rows from (a look-up of the file waits for what the thread was handed).
    if (&family == &state.data.families.front())
      KVR_TRY(kvr_store::finish_people_of_bulk_load(store));
    phase.step();
  }
  // The spouse orders, then the rows with them.
  for (const kvr_gedcom::IndiRecord& record : state.data.individuals) {
    auto person = state.persons.find(record.xref.view());
    if (person == state.persons.end()) continue;
    const std::vector<std::int64_t> order = ranked_spouses(record, state.families);
    if (!order.empty()) context.rows.order_spouses(person->second, order);
  }
  return context.rows.finish(store);
}

}  // namespace kvr_migrate::gedcom
