// The built-in country, region and seed locality tables of the offline gazetteer.
#include "kvr_core/gazetteer.hpp"

namespace kvr_core::gazetteer {
namespace {

constexpr std::string_view kAltAT[] = {"Osterreich", "Österreich"};
constexpr std::string_view kAltBS[] = {"The Bahamas"};
constexpr std::string_view kAltBE[] = {"Belgique", "België"};
constexpr std::string_view kAltBJ[] = {"Dahomey"};
constexpr std::string_view kAltBA[] = {"Bosnia", "Bosnia-Herzegovina"};
constexpr std::string_view kAltBW[] = {"Bechuanaland"};
constexpr std::string_view kAltBR[] = {"Brasil"};
constexpr std::string_view kAltBN[] = {"Brunei Darussalam"};
constexpr std::string_view kAltBF[] = {"Upper Volta", "Burkina"};
constexpr std::string_view kAltBI[] = {"Urundi"};
constexpr std::string_view kAltCV[] = {"Cape Verde"};
constexpr std::string_view kAltKH[] = {"Kampuchea"};
constexpr std::string_view kAltCM[] = {"Cameroun"};
constexpr std::string_view kAltCN[] = {"People's Republic of China", "Zhongguo"};
constexpr std::string_view kAltCO[] = {"Columbia"};
constexpr std::string_view kAltCD[] = {"Zaire", "DR Congo", "Congo-Kinshasa"};
constexpr std::string_view kAltCG[] = {"Congo-Brazzaville", "Congo"};
constexpr std::string_view kAltHR[] = {"Hrvatska"};
constexpr std::string_view kAltCZ[] = {"Czech Republic", "Cesko", "Česko"};
constexpr std::string_view kAltDK[] = {"Danmark"};
constexpr std::string_view kAltDJ[] = {"French Somaliland"};
constexpr std::string_view kAltEG[] = {"Misr"};
constexpr std::string_view kAltGQ[] = {"Spanish Guinea"};
constexpr std::string_view kAltEE[] = {"Eesti"};
constexpr std::string_view kAltSZ[] = {"Swaziland"};
constexpr std::string_view kAltET[] = {"Abyssinia"};
constexpr std::string_view kAltFI[] = {"Suomi"};
constexpr std::string_view kAltGM[] = {"The Gambia"};
constexpr std::string_view kAltDE[] = {"Deutschland"};
constexpr std::string_view kAltGH[] = {"Gold Coast"};
constexpr std::string_view kAltGY[] = {"British Guiana"};
constexpr std::string_view kAltHU[] = {"Magyarorszag", "Magyarország"};
constexpr std::string_view kAltIS[] = {"Island", "Ísland"};
constexpr std::string_view kAltIN[] = {"Bharat"};
constexpr std::string_view kAltID[] = {"Dutch East Indies"};
constexpr std::string_view kAltIR[] = {"Persia"};
constexpr std::string_view kAltIQ[] = {"Mesopotamia"};
constexpr std::string_view kAltIE[] = {"Eire", "Irish Free State"};
constexpr std::string_view kAltIL[] = {"Palestine"};
constexpr std::string_view kAltIT[] = {"Italia"};
constexpr std::string_view kAltCI[] = {"Cote d'Ivoire", "Côte d'Ivoire", "Cote dIvoire"};
constexpr std::string_view kAltJP[] = {"Nippon", "Nihon"};
constexpr std::string_view kAltJO[] = {"Transjordan"};
constexpr std::string_view kAltKE[] = {"British East Africa"};
constexpr std::string_view kAltLA[] = {"Lao"};
constexpr std::string_view kAltLV[] = {"Latvija"};
constexpr std::string_view kAltLS[] = {"Basutoland"};
constexpr std::string_view kAltLT[] = {"Lietuva"};
constexpr std::string_view kAltLU[] = {"Luxemburg"};
constexpr std::string_view kAltMG[] = {"Malagasy Republic"};
constexpr std::string_view kAltMW[] = {"Nyasaland"};
constexpr std::string_view kAltMY[] = {"Malaya"};
constexpr std::string_view kAltML[] = {"French Sudan"};
constexpr std::string_view kAltMN[] = {"Outer Mongolia"};
constexpr std::string_view kAltMZ[] = {"Portuguese East Africa"};
constexpr std::string_view kAltMM[] = {"Burma"};
constexpr std::string_view kAltNA[] = {"South West Africa"};
constexpr std::string_view kAltNL[] = {"Holland", "The Netherlands", "Nederland"};
constexpr std::string_view kAltMK[] = {"Macedonia"};
constexpr std::string_view kAltNO[] = {"Norge", "Noreg"};
constexpr std::string_view kAltPG[] = {"British New Guinea"};
constexpr std::string_view kAltPH[] = {"Philippine Islands"};
constexpr std::string_view kAltPL[] = {"Polska"};
constexpr std::string_view kAltRO[] = {"Rumania"};
constexpr std::string_view kAltRU[] = {"Russian Federation", "USSR", "Soviet Union",
                                       "Soviet Russia"};
constexpr std::string_view kAltRW[] = {"Ruanda"};
constexpr std::string_view kAltKN[] = {"St Kitts and Nevis"};
constexpr std::string_view kAltLC[] = {"St Lucia"};
constexpr std::string_view kAltVC[] = {"St Vincent and the Grenadines"};
constexpr std::string_view kAltWS[] = {"Western Samoa"};
constexpr std::string_view kAltST[] = {"São Tomé and Príncipe", "Sao Tome"};
constexpr std::string_view kAltRS[] = {"Yugoslavia"};
constexpr std::string_view kAltSK[] = {"Slovak Republic"};
constexpr std::string_view kAltSO[] = {"British Somaliland"};
constexpr std::string_view kAltKR[] = {"Korea"};
constexpr std::string_view kAltES[] = {"Espana", "España"};
constexpr std::string_view kAltLK[] = {"Ceylon"};
constexpr std::string_view kAltSR[] = {"Surinam", "Dutch Guiana"};
constexpr std::string_view kAltSE[] = {"Sverige"};
constexpr std::string_view kAltCH[] = {"Suisse", "Schweiz", "Helvetia"};
constexpr std::string_view kAltTW[] = {"Formosa"};
constexpr std::string_view kAltTZ[] = {"Tanganyika"};
constexpr std::string_view kAltTH[] = {"Siam"};
constexpr std::string_view kAltTL[] = {"East Timor"};
constexpr std::string_view kAltTG[] = {"French Togoland"};
constexpr std::string_view kAltTR[] = {"Turkiye", "Türkiye"};
constexpr std::string_view kAltTV[] = {"Ellice Islands"};
constexpr std::string_view kAltUG[] = {"British Uganda"};
constexpr std::string_view kAltUA[] = {"Ukrayina"};
constexpr std::string_view kAltAE[] = {"UAE", "Trucial States"};
constexpr std::string_view kAltGB[] = {"UK",       "U.K.",  "Great Britain",    "England",
                                       "Scotland", "Wales", "Northern Ireland", "Britain"};
constexpr std::string_view kAltUS[] = {"USA", "U.S.A.", "United States of America",      "America",
                                       "US",  "U.S.",   "United States of America (USA)"};
constexpr std::string_view kAltVU[] = {"New Hebrides"};
constexpr std::string_view kAltVA[] = {"Holy See", "Vatican"};
constexpr std::string_view kAltVN[] = {"Viet Nam", "Annam"};
constexpr std::string_view kAltYE[] = {"Aden"};
constexpr std::string_view kAltZM[] = {"Northern Rhodesia"};
constexpr std::string_view kAltZW[] = {"Southern Rhodesia", "Rhodesia"};
constexpr std::string_view kAltUSAlabama[] = {"AL"};
constexpr std::string_view kAltUSAlaska[] = {"AK"};
constexpr std::string_view kAltUSArizona[] = {"AZ"};
constexpr std::string_view kAltUSArkansas[] = {"AR"};
constexpr std::string_view kAltUSCalifornia[] = {"CA", "Calif"};
constexpr std::string_view kAltUSColorado[] = {"CO"};
constexpr std::string_view kAltUSConnecticut[] = {"CT", "Conn"};
constexpr std::string_view kAltUSDelaware[] = {"DE"};
constexpr std::string_view kAltUSDistrictofColumbia[] = {"DC", "Washington DC"};
constexpr std::string_view kAltUSFlorida[] = {"FL", "Fla"};
constexpr std::string_view kAltUSGeorgia[] = {"GA"};
constexpr std::string_view kAltUSHawaii[] = {"HI"};
constexpr std::string_view kAltUSIdaho[] = {"ID"};
constexpr std::string_view kAltUSIllinois[] = {"IL", "Ill"};
constexpr std::string_view kAltUSIndiana[] = {"IN", "Ind"};
constexpr std::string_view kAltUSIowa[] = {"IA"};
constexpr std::string_view kAltUSKansas[] = {"KS"};
constexpr std::string_view kAltUSKentucky[] = {"KY"};
constexpr std::string_view kAltUSLouisiana[] = {"LA"};
constexpr std::string_view kAltUSMaine[] = {"ME"};
constexpr std::string_view kAltUSMaryland[] = {"MD"};
constexpr std::string_view kAltUSMassachusetts[] = {"MA", "Mass"};
constexpr std::string_view kAltUSMichigan[] = {"MI", "Mich"};
constexpr std::string_view kAltUSMinnesota[] = {"MN", "Minn"};
constexpr std::string_view kAltUSMississippi[] = {"MS", "Miss"};
constexpr std::string_view kAltUSMissouri[] = {"MO"};
constexpr std::string_view kAltUSMontana[] = {"MT"};
constexpr std::string_view kAltUSNebraska[] = {"NE", "Neb"};
constexpr std::string_view kAltUSNevada[] = {"NV"};
constexpr std::string_view kAltUSNewHampshire[] = {"NH"};
constexpr std::string_view kAltUSNewJersey[] = {"NJ"};
constexpr std::string_view kAltUSNewMexico[] = {"NM"};
constexpr std::string_view kAltUSNewYork[] = {"NY"};
constexpr std::string_view kAltUSNorthCarolina[] = {"NC"};
constexpr std::string_view kAltUSNorthDakota[] = {"ND"};
constexpr std::string_view kAltUSOhio[] = {"OH"};
constexpr std::string_view kAltUSOklahoma[] = {"OK"};
constexpr std::string_view kAltUSOregon[] = {"OR"};
constexpr std::string_view kAltUSPennsylvania[] = {"PA", "Penn"};
constexpr std::string_view kAltUSRhodeIsland[] = {"RI"};
constexpr std::string_view kAltUSSouthCarolina[] = {"SC"};
constexpr std::string_view kAltUSSouthDakota[] = {"SD"};
constexpr std::string_view kAltUSTennessee[] = {"TN", "Tenn"};
constexpr std::string_view kAltUSTexas[] = {"TX"};
constexpr std::string_view kAltUSUtah[] = {"UT"};
constexpr std::string_view kAltUSVermont[] = {"VT"};
constexpr std::string_view kAltUSVirginia[] = {"VA"};
constexpr std::string_view kAltUSWashington[] = {"WA"};
constexpr std::string_view kAltUSWestVirginia[] = {"WV"};
constexpr std::string_view kAltUSWisconsin[] = {"WI", "Wis"};
constexpr std::string_view kAltUSWyoming[] = {"WY"};
constexpr std::string_view kAltCANewfoundlandandLabrador[] = {"Newfoundland"};
constexpr std::string_view kAltAUNewSouthWales[] = {"NSW"};
constexpr std::string_view kAltFRNormandy[] = {"Normandie"};

}  // namespace

const std::array<Country, 196> COUNTRIES = {{
    {"Afghanistan", "AF", {}},
    {"Albania", "AL", {}},
    {"Algeria", "DZ", {}},
    {"Andorra", "AD", {}},
    {"Angola", "AO", {}},
    {"Antigua and Barbuda", "AG", {}},
    {"Argentina", "AR", {}},
    {"Armenia", "AM", {}},
    {"Australia", "AU", {}},
    {"Austria", "AT", kAltAT},
    {"Azerbaijan", "AZ", {}},
    {"Bahamas", "BS", kAltBS},
    {"Bahrain", "BH", {}},
    {"Bangladesh", "BD", {}},
    {"Barbados", "BB", {}},
    {"Belarus", "BY", {}},
    {"Belgium", "BE", kAltBE},
    {"Belize", "BZ", {}},
    {"Benin", "BJ", kAltBJ},
    {"Bhutan", "BT", {}},
    {"Bolivia", "BO", {}},
    {"Bosnia and Herzegovina", "BA", kAltBA},
    {"Botswana", "BW", kAltBW},
    {"Brazil", "BR", kAltBR},
    {"Brunei", "BN", kAltBN},
    {"Bulgaria", "BG", {}},
    {"Burkina Faso", "BF", kAltBF},
    {"Burundi", "BI", kAltBI},
    {"Cabo Verde", "CV", kAltCV},
    {"Cambodia", "KH", kAltKH},
    {"Cameroon", "CM", kAltCM},
    {"Canada", "CA", {}},
    {"Central African Republic", "CF", {}},
    {"Chad", "TD", {}},
    {"Chile", "CL", {}},
    {"China", "CN", kAltCN},
    {"Colombia", "CO", kAltCO},
    {"Comoros", "KM", {}},
    {"Congo (Democratic Republic)", "CD", kAltCD},
    {"Congo (Republic)", "CG", kAltCG},
    {"Costa Rica", "CR", {}},
    {"Croatia", "HR", kAltHR},
    {"Cuba", "CU", {}},
    {"Cyprus", "CY", {}},
    {"Czechia", "CZ", kAltCZ},
    {"Denmark", "DK", kAltDK},
    {"Djibouti", "DJ", kAltDJ},
    {"Dominica", "DM", {}},
    {"Dominican Republic", "DO", {}},
    {"Ecuador", "EC", {}},
    {"Egypt", "EG", kAltEG},
    {"El Salvador", "SV", {}},
    {"Equatorial Guinea", "GQ", kAltGQ},
    {"Eritrea", "ER", {}},
    {"Estonia", "EE", kAltEE},
    {"Eswatini", "SZ", kAltSZ},
    {"Ethiopia", "ET", kAltET},
    {"Fiji", "FJ", {}},
    {"Finland", "FI", kAltFI},
    {"France", "FR", {}},
    {"Gabon", "GA", {}},
    {"Gambia", "GM", kAltGM},
    {"Georgia", "GE", {}},
    {"Germany", "DE", kAltDE},
    {"Ghana", "GH", kAltGH},
    {"Greece", "GR", {}},
    {"Grenada", "GD", {}},
    {"Guatemala", "GT", {}},
    {"Guinea", "GN", {}},
    {"Guinea-Bissau", "GW", {}},
    {"Guyana", "GY", kAltGY},
    {"Haiti", "HT", {}},
    {"Honduras", "HN", {}},
    {"Hungary", "HU", kAltHU},
    {"Iceland", "IS", kAltIS},
    {"India", "IN", kAltIN},
    {"Indonesia", "ID", kAltID},
    {"Iran", "IR", kAltIR},
    {"Iraq", "IQ", kAltIQ},
    {"Ireland", "IE", kAltIE},
    {"Israel", "IL", kAltIL},
    {"Italy", "IT", kAltIT},
    {"Ivory Coast", "CI", kAltCI},
    {"Jamaica", "JM", {}},
    {"Japan", "JP", kAltJP},
    {"Jordan", "JO", kAltJO},
    {"Kazakhstan", "KZ", {}},
    {"Kenya", "KE", kAltKE},
    {"Kiribati", "KI", {}},
    {"Kuwait", "KW", {}},
    {"Kyrgyzstan", "KG", {}},
    {"Laos", "LA", kAltLA},
    {"Latvia", "LV", kAltLV},
    {"Lebanon", "LB", {}},
    {"Lesotho", "LS", kAltLS},
    {"Liberia", "LR", {}},
    {"Libya", "LY", {}},
    {"Liechtenstein", "LI", {}},
    {"Lithuania", "LT", kAltLT},
    {"Luxembourg", "LU", kAltLU},
    {"Madagascar", "MG", kAltMG},
    {"Malawi", "MW", kAltMW},
    {"Malaysia", "MY", kAltMY},
    {"Maldives", "MV", {}},
    {"Mali", "ML", kAltML},
    {"Malta", "MT", {}},
    {"Marshall Islands", "MH", {}},
    {"Mauritania", "MR", {}},
    {"Mauritius", "MU", {}},
    {"Mexico", "MX", {}},
    {"Micronesia", "FM", {}},
    {"Moldova", "MD", {}},
    {"Monaco", "MC", {}},
    {"Mongolia", "MN", kAltMN},
    {"Montenegro", "ME", {}},
    {"Morocco", "MA", {}},
    {"Mozambique", "MZ", kAltMZ},
    {"Myanmar", "MM", kAltMM},
    {"Namibia", "NA", kAltNA},
    {"Nauru", "NR", {}},
    {"Nepal", "NP", {}},
    {"Netherlands", "NL", kAltNL},
    {"New Zealand", "NZ", {}},
    {"Nicaragua", "NI", {}},
    {"Niger", "NE", {}},
    {"Nigeria", "NG", {}},
    {"North Korea", "KP", {}},
    {"North Macedonia", "MK", kAltMK},
    {"Norway", "NO", kAltNO},
    {"Oman", "OM", {}},
    {"Pakistan", "PK", {}},
    {"Palau", "PW", {}},
    {"Palestine", "PS", {}},
    {"Panama", "PA", {}},
    {"Papua New Guinea", "PG", kAltPG},
    {"Paraguay", "PY", {}},
    {"Peru", "PE", {}},
    {"Philippines", "PH", kAltPH},
    {"Poland", "PL", kAltPL},
    {"Portugal", "PT", {}},
    {"Qatar", "QA", {}},
    {"Romania", "RO", kAltRO},
    {"Russia", "RU", kAltRU},
    {"Rwanda", "RW", kAltRW},
    {"Saint Kitts and Nevis", "KN", kAltKN},
    {"Saint Lucia", "LC", kAltLC},
    {"Saint Vincent and the Grenadines", "VC", kAltVC},
    {"Samoa", "WS", kAltWS},
    {"San Marino", "SM", {}},
    {"Sao Tome and Principe", "ST", kAltST},
    {"Saudi Arabia", "SA", {}},
    {"Senegal", "SN", {}},
    {"Serbia", "RS", kAltRS},
    {"Seychelles", "SC", {}},
    {"Sierra Leone", "SL", {}},
    {"Singapore", "SG", {}},
    {"Slovakia", "SK", kAltSK},
    {"Slovenia", "SI", {}},
    {"Solomon Islands", "SB", {}},
    {"Somalia", "SO", kAltSO},
    {"South Africa", "ZA", {}},
    {"South Korea", "KR", kAltKR},
    {"South Sudan", "SS", {}},
    {"Spain", "ES", kAltES},
    {"Sri Lanka", "LK", kAltLK},
    {"Sudan", "SD", {}},
    {"Suriname", "SR", kAltSR},
    {"Sweden", "SE", kAltSE},
    {"Switzerland", "CH", kAltCH},
    {"Syria", "SY", {}},
    {"Taiwan", "TW", kAltTW},
    {"Tajikistan", "TJ", {}},
    {"Tanzania", "TZ", kAltTZ},
    {"Thailand", "TH", kAltTH},
    {"Timor-Leste", "TL", kAltTL},
    {"Togo", "TG", kAltTG},
    {"Tonga", "TO", {}},
    {"Trinidad and Tobago", "TT", {}},
    {"Tunisia", "TN", {}},
    {"Turkey", "TR", kAltTR},
    {"Turkmenistan", "TM", {}},
    {"Tuvalu", "TV", kAltTV},
    {"Uganda", "UG", kAltUG},
    {"Ukraine", "UA", kAltUA},
    {"United Arab Emirates", "AE", kAltAE},
    {"United Kingdom", "GB", kAltGB},
    {"United States", "US", kAltUS},
    {"Uruguay", "UY", {}},
    {"Uzbekistan", "UZ", {}},
    {"Vanuatu", "VU", kAltVU},
    {"Vatican City", "VA", kAltVA},
    {"Venezuela", "VE", {}},
    {"Vietnam", "VN", kAltVN},
    {"Yemen", "YE", kAltYE},
    {"Zambia", "ZM", kAltZM},
    {"Zimbabwe", "ZW", kAltZW},
}};

const std::array<Region, 78> REGIONS = {{
    {"Alabama", "US", kAltUSAlabama},
    {"Alaska", "US", kAltUSAlaska},
    {"Arizona", "US", kAltUSArizona},
    {"Arkansas", "US", kAltUSArkansas},
    {"California", "US", kAltUSCalifornia},
    {"Colorado", "US", kAltUSColorado},
    {"Connecticut", "US", kAltUSConnecticut},
    {"Delaware", "US", kAltUSDelaware},
    {"District of Columbia", "US", kAltUSDistrictofColumbia},
    {"Florida", "US", kAltUSFlorida},
    {"Georgia", "US", kAltUSGeorgia},
    {"Hawaii", "US", kAltUSHawaii},
    {"Idaho", "US", kAltUSIdaho},
    {"Illinois", "US", kAltUSIllinois},
    {"Indiana", "US", kAltUSIndiana},
    {"Iowa", "US", kAltUSIowa},
    {"Kansas", "US", kAltUSKansas},
    {"Kentucky", "US", kAltUSKentucky},
    {"Louisiana", "US", kAltUSLouisiana},
    {"Maine", "US", kAltUSMaine},
    {"Maryland", "US", kAltUSMaryland},
    {"Massachusetts", "US", kAltUSMassachusetts},
    {"Michigan", "US", kAltUSMichigan},
    {"Minnesota", "US", kAltUSMinnesota},
    {"Mississippi", "US", kAltUSMississippi},
    {"Missouri", "US", kAltUSMissouri},
    {"Montana", "US", kAltUSMontana},
    {"Nebraska", "US", kAltUSNebraska},
    {"Nevada", "US", kAltUSNevada},
    {"New Hampshire", "US", kAltUSNewHampshire},
    {"New Jersey", "US", kAltUSNewJersey},
    {"New Mexico", "US", kAltUSNewMexico},
    {"New York", "US", kAltUSNewYork},
    {"North Carolina", "US", kAltUSNorthCarolina},
    {"North Dakota", "US", kAltUSNorthDakota},
    {"Ohio", "US", kAltUSOhio},
    {"Oklahoma", "US", kAltUSOklahoma},
    {"Oregon", "US", kAltUSOregon},
    {"Pennsylvania", "US", kAltUSPennsylvania},
    {"Rhode Island", "US", kAltUSRhodeIsland},
    {"South Carolina", "US", kAltUSSouthCarolina},
    {"South Dakota", "US", kAltUSSouthDakota},
    {"Tennessee", "US", kAltUSTennessee},
    {"Texas", "US", kAltUSTexas},
    {"Utah", "US", kAltUSUtah},
    {"Vermont", "US", kAltUSVermont},
    {"Virginia", "US", kAltUSVirginia},
    {"Washington", "US", kAltUSWashington},
    {"West Virginia", "US", kAltUSWestVirginia},
    {"Wisconsin", "US", kAltUSWisconsin},
    {"Wyoming", "US", kAltUSWyoming},
    {"Alberta", "CA", {}},
    {"British Columbia", "CA", {}},
    {"Manitoba", "CA", {}},
    {"New Brunswick", "CA", {}},
    {"Newfoundland and Labrador", "CA", kAltCANewfoundlandandLabrador},
    {"Nova Scotia", "CA", {}},
    {"Ontario", "CA", {}},
    {"Prince Edward Island", "CA", {}},
    {"Quebec", "CA", {}},
    {"Saskatchewan", "CA", {}},
    {"Northwest Territories", "CA", {}},
    {"Nunavut", "CA", {}},
    {"Yukon", "CA", {}},
    {"New South Wales", "AU", kAltAUNewSouthWales},
    {"Victoria", "AU", {}},
    {"Queensland", "AU", {}},
    {"South Australia", "AU", {}},
    {"Western Australia", "AU", {}},
    {"Tasmania", "AU", {}},
    {"Northern Territory", "AU", {}},
    {"Australian Capital Territory", "AU", {}},
    {"England", "GB", {}},
    {"Scotland", "GB", {}},
    {"Wales", "GB", {}},
    {"Northern Ireland", "GB", {}},
    {"Normandy", "FR", kAltFRNormandy},
    {"Île-de-France", "FR", {}},
}};
const std::array<Locality, 21> SEED_LOCALITIES = {{
    {"Alençon, Orne, Normandy, France", "FR", "", 48.4312, 0.0911},
    {"Paris, Île-de-France, France", "FR", "", 48.8566, 2.3522},
    {"Paris, Texas, United States", "US", "", 33.6609, -95.5555},
    {"Springfield, Sangamon, Illinois, United States", "US", "", 39.7817, -89.6501},
    {"Springfield, Massachusetts, United States", "US", "", 42.1015, -72.5898},
    {"Atlanta, Georgia, United States", "US", "", 33.749, -84.388},
    {"Dublin, Franklin, Ohio, United States", "US", "", 40.0992, -83.1141},
    {"London, England, United Kingdom", "GB", "", 51.5074, -0.1278},
    {"Edinburgh, Scotland, United Kingdom", "GB", "", 55.9533, -3.1883},
    {"Copenhagen, Denmark", "DK", "København", 55.6761, 12.5683},
    {"Stockholm, Sweden", "SE", "", 59.3293, 18.0686},
    {"Uppsala, Sweden", "SE", "", 59.8586, 17.6389},
    {"Lund, Sweden", "SE", "", 55.7047, 13.191},
    {"Malmö, Sweden", "SE", "", 55.605, 13.0038},
    {"Oslo, Norway", "NO", "", 59.9139, 10.7522},
    {"Berlin, Germany", "DE", "", 52.52, 13.405},
    {"Rome, Italy", "IT", "Roma", 41.9028, 12.4964},
    {"Dublin, Ireland", "IE", "", 53.3498, -6.2603},
    {"Tbilisi, Georgia", "GE", "", 41.7151, 44.8271},
    {"Ottawa, Ontario, Canada", "CA", "", 45.4215, -75.6972},
    {"Sydney, New South Wales, Australia", "AU", "", -33.8688, 151.2093},
}};

}  // namespace kvr_core::gazetteer
