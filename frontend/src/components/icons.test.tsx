import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { EmojiIcon } from "./icons";

describe("EmojiIcon", () => {
  it.each([
    ["🙏", "lucide-heart"],
    ["💫", "lucide-sparkles"],
    ["✨", "lucide-sparkles"],
    ["🏆", "lucide-trophy"],
    ["📔", "lucide-book-open"],
    ["📝", "lucide-book-open"],
    ["📅", "lucide-calendar"],
    ["🔍", "lucide-search"],
    ["🎯", "lucide-target"],
    ["✏️", "lucide-pencil"],
    ["✍️", "lucide-pencil"],
    ["☁️", "lucide-cloud"],
    ["🔒", "lucide-lock"],
    ["🦄", "lucide-book-open"],
  ])("monochrome %s draws %s", (emoji, iconClass) => {
    const { container } = render(
      <EmojiIcon useMonochromeIcons emoji={emoji} size={24} />,
    );
    const svg = container.querySelector("svg")!;
    expect(svg).toHaveClass(iconClass);
    expect(svg.getAttribute("width")).toBe("24");
    expect(container.textContent).toBe("");
  });

  it("shows the emoji itself at the given size when monochrome is off", () => {
    const { container } = render(
      <EmojiIcon useMonochromeIcons={false} emoji="🏆" size={12} />,
    );
    expect(container.querySelector("svg")).toBeNull();
    const span = container.querySelector("span")!;
    expect(span.textContent).toBe("🏆");
    expect(span.style.fontSize).toBe("12px");
  });
});
