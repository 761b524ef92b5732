import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import App from "./App";

describe("App", () => {
  it("mounts its screen", () => {
    render(<App />);
    expect(screen.getByRole("heading")).toHaveTextContent("Tavrin");
  });
});
