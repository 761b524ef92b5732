// Build step: embeds the built front end, the icons and the app configuration into the program.
// Usage: asset_gen <config/app.json> <output.cpp>
#include <cstdio>
#include <string>

#include "asset_gen/asset_bundle.h"
#include "util/file.h"

namespace {

// Returns the status so that main can print and leave in one statement; the non-zero value marks
// the step as failed for the build that runs it.
int give_up(const std::string& message) {
  std::fprintf(stderr, "asset_gen: %s\n", message.c_str());
  return 1;
}

}  // namespace

// Each stage feeds the next: the configuration names the folder that read_dist lists, and
// check_dist sorts those files into the roles generate_source needs. The output is written only
// once the whole source exists, so an earlier failure leaves a previous output file as it was.
int main(int argc, char** argv) {
  using namespace journaling_app;
  if (argc != 3) return give_up("usage: asset_gen <app.json> <output.cpp>");
  auto config = asset_gen::read_configuration(argv[1]);
  if (!config) return give_up(config.error().message);
  auto files = asset_gen::read_dist(config->frontend_dist);
  if (!files) return give_up(files.error().message);
  auto dist = asset_gen::check_dist(std::move(*files));
  if (!dist) return give_up(dist.error().message);
  auto source = asset_gen::generate_source(*config, *dist);
  if (!source) return give_up(source.error().message);

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(source->data());
  if (auto r = util::write_file_atomic(argv[2], {bytes, source->size()}, 0644); !r)
    return give_up(std::string(argv[2]) + ": " + r.error().message);
  return 0;
}
