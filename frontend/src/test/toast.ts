import { beforeEach, vi } from "vitest";
import * as toasts from "@/lib/toast";

// A test file that reads which toasts were raised imports `toast` from here,
// before any module that raises one: a module loaded earlier keeps the real
// toast. The rest of @/lib/toast stays real; `toast` records its calls, shows
// nothing, and forgets them before each test.
vi.mock("@/lib/toast", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/toast")>()),
  toast: vi.fn(),
}));

export const toast = vi.mocked(toasts.toast);

beforeEach(() => {
  toast.mockClear();
});
