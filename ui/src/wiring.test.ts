// The page's composition: once the page's script has loaded it, no place of the frame is empty,
// so no menu item, button or region is left waiting for a view or flow that exists.
import { describe, expect, it } from "vitest";
import { frameParts, unbuiltParts } from "./frame/frameParts";
import "./wiring";

describe("wiring", () => {
  it("fills every place of the frame", () => {
    expect(unbuiltParts(frameParts)).toEqual([]);
  });
});
