import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { joinClassNames } from "@/lib/utils";
import { Button } from "./button";
import { Dialog, DialogContent, DialogTitle } from "./dialog";
import { Textarea } from "./textarea";

describe("joinClassNames", () => {
  it.each([
    [["p-2", "", undefined, false, "text-sm"], "p-2 text-sm"],
    [["h-11 px-4", "px-2"], "h-11 px-2"],
    [["bg-primary", "bg-card/90"], "bg-card/90"],
    [
      ["focus-visible:ring-2", "focus:ring-0"],
      "focus-visible:ring-2 focus:ring-0",
    ],
  ])("joins %j as %j", (inputs, expected) => {
    expect(joinClassNames(...inputs)).toBe(expected);
  });
});

describe("Textarea", () => {
  it.each([
    [undefined, true],
    ["min-h-40", true],
    ["border-0 focus:ring-0", false],
    ["focus:ring-transparent", false],
  ])("with class %j shows the focus ring: %s", (className, ring) => {
    render(<Textarea className={className} />);
    expect(
      screen.getByRole("textbox").className.includes("focus-visible:ring-2"),
    ).toBe(ring);
  });
});

describe("Button", () => {
  it("takes no clicks while disabled", async () => {
    const onClick = vi.fn();
    render(
      <Button disabled onClick={onClick}>
        Save
      </Button>,
    );
    await userEvent.setup().click(screen.getByRole("button", { name: "Save" }));
    expect(onClick).not.toHaveBeenCalled();
  });
});

describe("Dialog", () => {
  it("closes from its Close button and with Escape", async () => {
    const user = userEvent.setup();
    const onOpenChange = vi.fn();
    render(
      <Dialog open onOpenChange={onOpenChange}>
        <DialogContent aria-describedby={undefined}>
          <DialogTitle>Settings</DialogTitle>
        </DialogContent>
      </Dialog>,
    );
    await user.click(screen.getByRole("button", { name: "Close" }));
    await user.keyboard("{Escape}");
    expect(onOpenChange.mock.calls).toEqual([[false], [false]]);
  });
});
