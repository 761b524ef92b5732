import { type Ref, useImperativeHandle } from "react";
import { act, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { lazyPart } from "./lazyPart";

type Props = { label: string; ref?: Ref<{ name: string }> };

function Shown({ label, ref }: Props) {
  useImperativeHandle(ref, () => ({ name: label }), [label]);
  return <p>shown {label}</p>;
}

/** A part whose fetch the test settles by hand. */
function deferredPart() {
  const fetches: {
    resolve: (c: typeof Shown) => void;
    reject: (e: Error) => void;
  }[] = [];
  const load = vi.fn(
    () =>
      new Promise<typeof Shown>((resolve, reject) =>
        fetches.push({ resolve, reject }),
      ),
  );
  const Part = lazyPart<Props>("a test part", load, (props) => (
    <p>waiting {props.label}</p>
  ));
  return { Part, load, fetches };
}

describe("lazyPart", () => {
  it("fetches only once wanted, draws the fallback until then and stays once drawn", async () => {
    const { Part, load, fetches } = deferredPart();
    const ref = { current: null as { name: string } | null };
    const view = render(<Part when={false} label="a" ref={ref} />);
    expect(screen.getByText("waiting a")).toBeInTheDocument();
    expect(load).not.toHaveBeenCalled();

    view.rerender(<Part when label="a" ref={ref} />);
    view.rerender(<Part when label="b" ref={ref} />);
    expect(load).toHaveBeenCalledTimes(1);
    expect(screen.getByText("waiting b")).toBeInTheDocument();

    await act(async () => fetches[0].resolve(Shown));
    expect(screen.getByText("shown b")).toBeInTheDocument();
    expect(ref.current?.name).toBe("b");

    // Unwanted again (a dialog closing): still drawn, with its new props.
    view.rerender(<Part when={false} label="c" ref={ref} />);
    expect(screen.getByText("shown c")).toBeInTheDocument();

    // Another mount draws at once, without a second fetch.
    view.unmount();
    render(<Part label="d" />);
    expect(screen.getByText("shown d")).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("keeps the fallback after a failed fetch and tries again on the next mount", async () => {
    const { Part, load, fetches } = deferredPart();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const first = render(<Part label="a" />);
    await act(async () => fetches[0].reject(new Error("gone")));
    expect(screen.getByText("waiting a")).toBeInTheDocument();
    expect(error).toHaveBeenCalledWith(
      "Failed to load a test part:",
      expect.any(Error),
    );
    first.unmount();

    render(<Part label="b" />);
    expect(load).toHaveBeenCalledTimes(2);
    await act(async () => fetches[1].resolve(Shown));
    expect(screen.getByText("shown b")).toBeInTheDocument();
    error.mockRestore();
  });
});
