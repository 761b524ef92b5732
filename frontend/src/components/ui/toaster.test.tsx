import { act, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TOAST_REMOVE_DELAY, toast, useToast } from "@/lib/toast";
import { Toaster } from "./toaster";

describe("toast store", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    // Empty the module-level store for the next test.
    act(() => {
      useToastDismissAll();
      vi.advanceTimersByTime(TOAST_REMOVE_DELAY);
    });
    vi.useRealTimers();
  });

  let dismissAll: (() => void) | undefined;
  const useToastDismissAll = () => dismissAll?.();

  it("keeps only the newest toast", () => {
    const { result } = renderHook(() => useToast());
    dismissAll = () => result.current.dismiss();
    act(() => {
      toast({ title: "First" });
      toast({ title: "Second", variant: "success" });
    });
    expect(result.current.toasts.map((t) => t.title)).toEqual(["Second"]);
    expect(result.current.toasts[0]).toMatchObject({
      open: true,
      variant: "success",
    });
  });

  it("removes a dismissed toast once, 5 s after the first dismissal", () => {
    const { result } = renderHook(() => useToast());
    dismissAll = () => result.current.dismiss();
    let shown!: ReturnType<typeof toast>;
    act(() => {
      shown = toast({ title: "Saved" });
    });
    act(() => shown.dismiss());
    expect(result.current.toasts[0].open).toBe(false);

    act(() => vi.advanceTimersByTime(3000));
    act(() => shown.dismiss());
    act(() => vi.advanceTimersByTime(TOAST_REMOVE_DELAY - 3000 - 1));
    expect(result.current.toasts).toHaveLength(1);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.toasts).toHaveLength(0);
  });

  it("updates a shown toast and closes through its open-change callback", () => {
    const { result } = renderHook(() => useToast());
    dismissAll = () => result.current.dismiss();
    act(() => {
      const shown = toast({ title: "Syncing" });
      shown.update({ description: "3 changes" });
    });
    expect(result.current.toasts[0]).toMatchObject({
      title: "Syncing",
      description: "3 changes",
    });
    act(() => result.current.toasts[0].onOpenChange(false));
    expect(result.current.toasts[0].open).toBe(false);
  });
});

describe("Toaster", () => {
  it("shows the toast's title and description", () => {
    render(<Toaster />);
    act(() => {
      toast({
        title: "Export failed",
        description: "Disk full",
        variant: "destructive",
      });
    });
    expect(screen.getByText("Export failed")).toBeInTheDocument();
    expect(screen.getByText("Disk full")).toBeInTheDocument();
  });
});
