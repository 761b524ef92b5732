import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fakeBridge";
import { applyHighlightMarks } from "./highlight";
import { LiveMarkdownEditor } from "./LiveMarkdownEditor";
import { MarkdownView } from "./MarkdownView";

function view(content: string | null) {
  return render(<MarkdownView content={content} />).container
    .firstElementChild!;
}

describe("applyHighlightMarks", () => {
  it.each([
    ["a ::b:: c ::d::", "a <mark>b</mark> c <mark>d</mark>"],
    ["end ::\n:: start", "end ::\n:: start"],
    ["—", "---"],
    ["text\n—\nmore", "text\n---\nmore"],
    ["— not alone", "— not alone"],
  ])("%j → %j", (input, output) => {
    expect(applyHighlightMarks(input)).toBe(output);
  });
});

describe("MarkdownView", () => {
  it("renders an empty block for null content", () => {
    const block = view(null);
    expect(block).toHaveClass("prose", "prose-sm", "max-w-none");
    expect(block).toBeEmptyDOMElement();
  });

  it("renders the GFM extensions", () => {
    const block = view(
      [
        "| a | b |",
        "|---|---|",
        "| 1 | 2 |",
        "",
        "- [x] done",
        "- [ ] open",
        "",
        "~~gone~~ and www.example.com",
        "",
        "Note[^1].",
        "",
        "[^1]: The footnote.",
      ].join("\n"),
    );
    expect(block.querySelector("table td")).toHaveTextContent("1");
    const boxes = block.querySelectorAll<HTMLInputElement>(
      "li input[type=checkbox]",
    );
    expect([...boxes].map((b) => b.checked)).toEqual([true, false]);
    expect(block.querySelector("del")).toHaveTextContent("gone");
    expect(
      screen.getByRole("link", { name: "www.example.com" }),
    ).toHaveAttribute("href", "http://www.example.com");
    expect(block.querySelector("section.footnotes")).toHaveTextContent(
      "The footnote.",
    );
    expect(block.querySelector("sup a")).toBeInTheDocument();
  });

  it("renders highlight marks, hand-written marks and the em dash rule", () => {
    const block = view("::bright:: and <mark>hand</mark>\n\ntitle\n—\n\n—");
    expect(
      [...block.querySelectorAll("mark")].map((m) => m.textContent),
    ).toEqual(["bright", "hand"]);
    expect(block.querySelector("h2")).toHaveTextContent("title");
    expect(block.querySelector("hr")).toBeInTheDocument();
  });

  it("removes scripts, styles, frames, handlers and unsafe addresses", () => {
    const block = view(
      [
        "<script>window.pwned = 1</script>",
        '<img src="x" onerror="window.pwned = 2">',
        '<a href="javascript:alert(1)">raw</a>',
        "[md](javascript:alert(1))",
        "<style>body { display: none }</style>",
        '<p style="color: red" onclick="x()">styled</p>',
        '<iframe src="https://example.com"></iframe>',
        '<form action="https://example.com"><input name="q"></form>',
      ].join("\n\n"),
    );
    const html = block.innerHTML;
    expect(block.querySelector("script, style, iframe, form")).toBeNull();
    expect(html).not.toMatch(
      /onerror|onclick|javascript:|display: none|style=/i,
    );
    expect(screen.getByText("styled")).toBeInTheDocument();
    for (const name of ["raw", "md"]) {
      const link = screen.getByText(name).closest("a");
      expect(link?.getAttribute("href") ?? "").toBe("");
    }
    expect((window as { pwned?: number }).pwned).toBeUndefined();
  });

  it("opens absolute web and mail links through open_url and never navigates", () => {
    const bridge = installFakeBridge({ open_url: () => ({ success: true }) });
    view(
      "[web](https://example.com/a) [mail](mailto:me@example.com) [local](/page) [anchor](#top)",
    );
    for (const name of ["web", "mail", "local", "anchor"]) {
      const link = screen.getByRole("link", { name });
      // fireEvent returns false when the default action was prevented.
      expect(fireEvent.click(link)).toBe(false);
    }
    expect(bridge.calls).toEqual([
      { cmd: "open_url", args: { url: "https://example.com/a" } },
      { cmd: "open_url", args: { url: "mailto:me@example.com" } },
    ]);
  });
});

describe("LiveMarkdownEditor", () => {
  function editor(value: string, onChange = vi.fn(), onFocus = vi.fn()) {
    render(
      <LiveMarkdownEditor
        id="ed"
        rows={4}
        placeholder="Write here"
        value={value}
        onChange={onChange}
        onFocus={onFocus}
      />,
    );
    return { box: screen.getByRole("textbox"), onChange, onFocus };
  }

  it("shows the placeholder in the preview for a blank text", () => {
    editor("   ");
    expect(document.getElementById("ed-preview")).toHaveTextContent(
      "Write here",
    );
  });

  it("previews CommonMark without the GFM extensions", () => {
    editor("| a | b |\n|---|---|\n| 1 | 2 |\n\n**bold** ::hi::");
    const preview = document.getElementById("ed-preview")!;
    expect(preview.querySelector("table")).toBeNull();
    expect(preview.querySelector("strong")).toHaveTextContent("bold");
    expect(preview.querySelector("mark")).toHaveTextContent("hi");
  });

  it("reports every change with the whole text and its focus", () => {
    const { box, onChange, onFocus } = editor("ab");
    fireEvent.focus(box);
    expect(onFocus).toHaveBeenCalledOnce();
    expect(box).toHaveClass("text-foreground/70");
    fireEvent.change(box, { target: { value: "abc" } });
    expect(onChange).toHaveBeenCalledWith("abc");
    fireEvent.blur(box);
    expect(box).toHaveClass("text-transparent");
  });
});

describe("Markdown before its renderer has loaded", () => {
  it("shows the text as written, then the markup", async () => {
    // A fresh copy of the module: the page's first screen, before the fetch.
    vi.resetModules();
    const fresh = await import("./Markdown");
    render(<fresh.Markdown text={"**bold** <b>x</b>"} gfm={false} />);
    expect(screen.getByText("**bold** <b>x</b>")).toBeInTheDocument();
    expect((await screen.findByText("bold")).tagName.toLowerCase()).toBe(
      "strong",
    );
    expect(screen.queryByText("**bold** <b>x</b>")).toBeNull();
  });
});
