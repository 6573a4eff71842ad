// The filter bar and the colour coding menu as the window hands them to the lists of people.
import type { FilterViews } from "../records/indexFilter";
import { ColorCodingMenu } from "./ColorCodingMenu";
import { SmartFilterBar } from "./SmartFilterBar";

export const FILTER_VIEWS: FilterViews = { SmartFilterBar, ColorCodingMenu };
