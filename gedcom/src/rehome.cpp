/*
 * Moves a fact's, person's or family's lists one by one into room taken on the calling thread, and
 * leaves their old room in the matching member of `parking`.
 */
#include "rehome.hpp"

namespace kvr_gedcom::detail {

void rehome(GFact& fact, GFact& parking) {
  rehome(fact.citations, parking.citations);
  rehome(fact.notes, parking.notes);
  rehome(fact.notes_private, parking.notes_private);
  rehome(fact.extras, parking.extras);
}

namespace {

template <typename Record>
void rehome_facts(Record& record, Record& parking) {
  rehome(record.facts, parking.facts);
  // `parking.facts` now holds the moved-from facts in the same order, so one index pairs each fact
  // with the place for its own old lists.
  for (std::size_t i = 0; i < parking.facts.size(); ++i) rehome(record.facts[i], parking.facts[i]);
}

}  // namespace

void rehome(IndiRecord& person, IndiRecord& parking) {
  rehome_facts(person, parking);
  rehome(person.citations, parking.citations);
  rehome(person.notes, parking.notes);
  rehome(person.notes_private, parking.notes_private);
  rehome(person.extras, parking.extras);
}

void rehome(FamRecord& family, FamRecord& parking) {
  rehome_facts(family, parking);
  rehome(family.children, parking.children);
  rehome(family.citations, parking.citations);
  rehome(family.extras, parking.extras);
}

}  // namespace kvr_gedcom::detail
