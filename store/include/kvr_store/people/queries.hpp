// The store's read-only queries for the search box and the person-centred views: people,
// places and sources found by a typed text, possible duplicates, the family view, the
// descendants chart, and how many records hang on a person, shown before the person is deleted
// or merged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/model.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::queries {

// The records attached to a person directly; those attached to the person's facts are not
// counted.
struct PersonUsage {
  std::int64_t facts = 0;
  std::int64_t notes = 0;
  std::int64_t citations = 0;
  std::int64_t media = 0;
  std::int64_t parents = 0;       // parent sets the person is a child in
  std::int64_t spouse_links = 0;  // couples the person belongs to
  std::int64_t children = 0;      // child links of those couples
  std::int64_t tasks = 0;
  std::int64_t web_links = 0;
  bool operator==(const PersonUsage&) const = default;
};

// An id that no person has gives nine zeros.
Result<PersonUsage> person_usage(Store& store, std::int64_t person_id);

// --- Family group and descendant tree ----------------------------------------------------

// One couple of a person in the family view.
struct SpouseEntry {
  kvr_core::model::PersonSummary spouse;
  std::int64_t relationship_id = 0;
  std::string status;
  // The GEDCOM date text of the couple's first dated MARR fact, in fact order.
  std::optional<std::string> marriage;
  std::vector<kvr_core::model::PersonSummary> children;  // private links included
  bool operator==(const SpouseEntry&) const = default;
};

// One person with parents, siblings, couples, facts and notes, for the family view.
struct FamilyGroup {
  kvr_core::model::PersonSummary person;
  std::vector<kvr_core::model::Relative> parents;
  std::vector<kvr_core::model::PersonSummary> siblings;
  std::vector<SpouseEntry> spouses;  // in the person's spouse order
  std::vector<kvr_core::model::Fact> facts;
  std::vector<kvr_core::model::Note> notes;
  bool operator==(const FamilyGroup&) const = default;
};

struct DescendantNode {
  kvr_core::model::PersonSummary person;
  std::vector<DescendantNode> children;  // empty for a leaf
  bool operator==(const DescendantNode&) const = default;
};

// Fails with "person not found" for an id that no person has. A child whose summary cannot be
// read is left out of its couple.
Result<FamilyGroup> family_group(Store& store, std::int64_t person_id);

// The person's descendants `depth` generations down, couple by couple in the person's spouse
// order, children in child order, private links included. `path` holds the people of the
// current line of descent (the caller passes the root's id): a child already on it is a cycle
// in the data and is left out. After a successful call `path` has its former length. Someone
// who descends through two lines is listed under each.
Result<DescendantNode> descendant_tree(Store& store, std::int64_t person_id, unsigned depth,
                                       std::vector<std::int64_t>& path);

// --- The search box ----------------------------------------------------------------------
// Each limit is bound as it comes: 0 gives nothing, a negative limit no bound.

// People whose index entry (display name, birth and death text) has, for every word of the
// text, a token beginning with it; best rank first, then id. A text that leaves no word falls
// back to the display-name listing, and so does a privatized tree, whose index still holds the
// names that the tree hides. Words that match nobody give an empty list.
Result<std::vector<kvr_core::model::PersonSummary>> search_people(Store& store,
                                                                  std::string_view text,
                                                                  std::int64_t limit);
// Places whose name or display name contains the text, by name. "%" in the text is dropped;
// "_" matches any one character.
Result<std::vector<kvr_core::model::Place>> search_places(Store& store, std::string_view text,
                                                          std::int64_t limit);
// Master sources whose title or author contains the text, by title; the same pattern.
Result<std::vector<kvr_core::model::MasterSource>> search_sources(Store& store,
                                                                  std::string_view text,
                                                                  std::int64_t limit);

// --- Duplicates and candidates ------------------------------------------------------------

// Two people who may be the same person.
struct DuplicateCandidate {
  kvr_core::model::PersonSummary a;  // the smaller id
  kvr_core::model::PersonSummary b;
  // None when either birth year is unknown, else whether they are equal (they differ by at
  // most one).
  std::optional<bool> same_birth_year;
  bool operator==(const DuplicateCandidate&) const = default;
};

// One person with the texts of one property, for the user interface to filter.
struct IndividualCandidate {
  std::int64_t id = 0;
  std::string display_name;
  std::optional<std::string> birth;
  std::optional<std::string> death;
  std::vector<std::string> names;  // for the name property
  std::vector<std::string> dates;  // fact dates
  std::vector<std::string> texts;  // fact places and descriptions
  bool operator==(const IndividualCandidate&) const = default;
};

// Pairs of people with the same surname soundex and the same given initial (case counts) whose
// birth years are less than 2 apart or unknown, group by group in (soundex, initial) order;
// only the 100 lowest ids of a group are paired. Stops after `limit` pairs (at least one), also
// in the middle of a group. People without a surname are never paired.
Result<std::vector<DuplicateCandidate>> duplicate_candidates(Store& store, std::int64_t limit);

// Every person with the texts of one property, in ascending id: their names for the property
// NAME (in any letter case), else the dates, places and descriptions of their facts with
// exactly that tag, a couple's fact under both partners. People without any text are left out.
Result<std::vector<IndividualCandidate>> find_individual_candidates(Store& store,
                                                                    std::string_view property);

// The characters of a search word that are letters or digits (by their Unicode properties) or
// the apostrophe, in order; letters keep their case and accents.
std::string search_chars(std::string_view text);

// --- JSON forms -----------------------------------------------------------------------------

void append_json(std::string& out, const PersonUsage& usage);
void append_json(std::string& out, const SpouseEntry& entry);
void append_json(std::string& out, const FamilyGroup& group);
void append_json(std::string& out, const DescendantNode& node);
void append_json(std::string& out, const DuplicateCandidate& pair);
void append_json(std::string& out, const IndividualCandidate& candidate);

}  // namespace kvr_store::queries
