import "./app/startEarly";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import { Root } from "./app/Root";

// Start-up's timeline (read by the shell when it traces start-up).
performance.mark("bundle-run");
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Root />
  </StrictMode>,
);
