import "./app/startEarly";
import "./index.css";

// The page's first command (the lock check, sent by startEarly) goes out as
// soon as this small script has run; React and the views come as a chunk of
// their own, which the shell answers while it is fetched.
performance.mark("bundle-run");
void import("./app/renderPage").then(({ renderPage }) => renderPage());
