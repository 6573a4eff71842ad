// One family of five generations for the report tests: a second marriage with a half-brother and
// a step-daughter, cousins down to the fifth generation, in-laws, and living people at the end.
//
//   Adam + Beth ── Carl + Erin (Gwen's daughter) ── Gus + Mia ── Nora + Rob ── Sam
//              │        │                              │    (Vera's daughter, Walt's sister)
//              │        │                              └ Hana + Walt ── Zed
//              │        └ Carl + Fay ── Ivan;  Fay + Olaf ── Jill ── Yuri
//              └ Dora + Ken ── Lena + Pete ── Quin + Una ── Tia
//   Walt + Ola ── Xena
import type { ReportData, ReportNote } from "../publish/reportData";
import { fact, reportData, type PersonSpec } from "./reportFixture";

export const ID = {
  adam: 1, beth: 2, carl: 3, dora: 4, erin: 5, fay: 6, gus: 7, hana: 8, ivan: 9, jill: 10, ken: 11, lena: 12,
  mia: 13, nora: 14, olaf: 15, pete: 16, quin: 17, rob: 18, sam: 19, tia: 20, una: 21, vera: 22, walt: 23,
  xena: 24, yuri: 25, zed: 26, ola: 27, gwen: 28,
} as const;

// The birth that two citations cite.
export const CITED_BIRTH = fact("BIRT", "12 MAR 1850", { place: "Wola", preferred: true });

function person(key: keyof typeof ID, sex: string, more: Partial<PersonSpec> = {}): PersonSpec {
  return { id: ID[key], given: key.charAt(0).toUpperCase() + key.slice(1), surname: more.surname ?? "Kos", sex, ...more };
}

const dead = (born: string, died: string) => [fact("BIRT", born), fact("DEAT", died)];

export function familyData(): ReportData {
  const data = reportData(
    [
      person("adam", "M", { facts: [CITED_BIRTH, fact("BIRT", "1851"), fact("DEAT", "1920"), fact("OCCU", "1880", { description: "a smith" }), fact("SSN", "", { description: "123" })] }),
      person("beth", "F", { surname: "Nowak", facts: dead("1855", "1930") }),
      person("carl", "M", { facts: dead("1880", "1950") }),
      person("dora", "F", { facts: dead("1882", "1960") }),
      person("erin", "F", { surname: "Lis", facts: dead("1885", "1915") }),
      person("fay", "F", { surname: "Mak", facts: dead("1890", "1970") }),
      person("gus", "M", { facts: dead("1910", "1990") }),
      person("hana", "F", { facts: dead("1912", "1999") }),
      person("ivan", "M", { facts: dead("1920", "2000") }),
      person("jill", "F", { surname: "Mak", facts: dead("1915", "1995") }),
      person("ken", "M", { surname: "Bak", facts: dead("1880", "1940") }),
      person("lena", "F", { surname: "Bak", facts: dead("1905", "1985") }),
      person("mia", "F", { surname: "Wro", facts: dead("1912", "1992") }),
      person("nora", "F", { facts: [fact("BIRT", "1960")] }),
      person("olaf", "M", { surname: "Mak", facts: dead("1885", "1918") }),
      person("pete", "M", { surname: "Sun", facts: dead("1900", "1980") }),
      person("quin", "M", { surname: "Sun", facts: dead("1930", "2010") }),
      person("rob", "M", { surname: "Gaj", facts: dead("1958", "2020") }),
      person("sam", "M", { surname: "Gaj", facts: [fact("BIRT", "1990")] }),
      person("tia", "F", { surname: "Sun", facts: dead("1960", "2024") }),
      person("una", "F", { surname: "Ryś", facts: dead("1932", "2000") }),
      person("vera", "F", { surname: "Wro", facts: dead("1890", "1970") }),
      person("walt", "M", { surname: "Wro", facts: dead("1915", "1990") }),
      person("xena", "F", { surname: "Wro", facts: dead("1950", "2015") }),
      person("yuri", "M", { surname: "Mak", facts: dead("1940", "2001") }),
      person("zed", "M", { surname: "Wro", facts: dead("1945", "2011") }),
      person("ola", "F", { surname: "Lot", facts: dead("1920", "1999") }),
      person("gwen", "F", { surname: "Lis", facts: dead("1860", "1930") }),
    ],
    [
      { id: 100, partners: [ID.adam, ID.beth], children: [ID.carl, ID.dora], facts: [fact("MARR", "1878", { place: "Wola" })] },
      { id: 101, partners: [ID.carl, ID.erin], children: [ID.gus, ID.hana], facts: [fact("MARR", "ABT 1908")] },
      { id: 102, partners: [ID.carl, ID.fay], children: [ID.ivan], status: "married" },
      { id: 103, partners: [ID.olaf, ID.fay], children: [ID.jill] },
      { id: 104, partners: [ID.ken, ID.dora], children: [ID.lena] },
      { id: 105, partners: [ID.gus, ID.mia], children: [ID.nora], facts: [fact("MARR", "5 JUN 1935", { place: "Kraków" })] },
      { id: 106, partners: [ID.pete, ID.lena], children: [ID.quin] },
      { id: 107, partners: [ID.rob, ID.nora], children: [ID.sam], facts: [fact("MARR", "1985")] },
      { id: 108, partners: [ID.quin, ID.una], children: [ID.tia] },
      { id: 109, partners: [null, ID.vera], children: [ID.mia, ID.walt] },
      { id: 110, partners: [ID.walt, ID.hana], children: [ID.zed] },
      { id: 111, partners: [ID.walt, ID.ola], children: [ID.xena] },
      { id: 112, partners: [null, ID.gwen], children: [ID.erin] },
      { id: 113, partners: [null, ID.jill], children: [ID.yuri] },
    ],
  );
  const note = (id: number, text: string, extra: Partial<ReportNote> = {}): ReportNote => ({ id, target: { kind: "person", id }, text, ...extra });
  const at = (id: number) => data.people.find((entry) => entry.id === id)!;
  at(ID.adam).notes = [note(ID.adam, "Kept the forge."), note(ID.adam, "A secret.", { private: true })];
  at(ID.nora).notes = [note(ID.nora, "Still in Kraków.")];
  data.citations = [
    { fact_id: CITED_BIRTH.id, source: "Parish book", page: "p. 4", certainty: 2 },
    { fact_id: CITED_BIRTH.id, source: "", page: "", certainty: 0 },
  ];
  return data;
}
