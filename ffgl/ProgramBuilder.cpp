#include "ffgl/ProgramBuilder.h"

#include <GL/glew.h>

#include <vector>

#include "ffgl/ScreenQuad.h"

namespace ffglex {

namespace {

int g_buildingInLibrary = 0;

constexpr const char* kBrokenFragment = "#version 410 core\nvoid main() { broken }\n";

}  // namespace

void ProgramBuilder::Initialise() {
  Release();
  background_ = ContextCompilesInBackground();
  initialised_ = initialising_ = true;
}

void ProgramBuilder::SetStage(Entry& e, Stage s) {
  // A program's samplers get their units once, as it links; a list that does
  // not fit the program fails it like a refused link.
  if (s == Stage::kLinked && !FixSamplerUnits(e.program.program(), e.shape.slots)) {
    e.program.Release();
    s = Stage::kFailed;
  }
  g_buildingInLibrary += (CountsAsBuilding(s) ? 1 : 0) -
                         (CountsAsBuilding(e.stage) ? 1 : 0);
  e.stage = s;
}

void ProgramBuilder::Start(const std::string& key, const std::string& vertexText, const std::string& fragmentText,
                           DrawShape shape, bool sameAsFallback) {
  if (Started(key)) return;
  Entry& e = entries_[key];
  ++g_buildingInLibrary;
  e.shape = std::move(shape);
  e.order = starts_++;
  e.sameAsFallback = sameAsFallback;
  e.stage = Stage::kQueued;
  const bool broken = !brokenPrefix_.empty() && key.compare(0, brokenPrefix_.size(), brokenPrefix_) == 0;
  e.vertexText = vertexText;
  e.fragmentText = broken ? std::string(kBrokenFragment) : fragmentText;
  if (!initialised_ || PendingProgram::CompleteAtStart()) {
    // A builder outside an instance (a pass driven on its own), or a run whose
    // programs are ready from the start: built and used at once.
    StartNow(e);
    if (e.stage == Stage::kLinked) SetStage(e, Stage::kReady);
    return;
  }
  if (initialising_) StartNow(e);
}

void ProgramBuilder::StartNow(Entry& e) {
  e.program.Start(e.vertexText, e.fragmentText, background_);
  e.vertexText.clear();
  e.vertexText.shrink_to_fit();
  e.fragmentText.clear();
  e.fragmentText.shrink_to_fit();
  SetStage(e, e.program.Failed() ? Stage::kFailed : e.program.Linked() ? Stage::kLinked : Stage::kBuilding);
}

ProgramBuilder::Entry* ProgramBuilder::First(Stage s) {
  Entry* first = nullptr;
  for (auto& [key, e] : entries_)
    if (e.stage == s && (!first || e.DrawsBefore(*first))) first = &e;
  return first;
}

const GlProgram* ProgramBuilder::Ready(std::string_view key) const {
  const auto it = entries_.find(key);
  return it != entries_.end() && it->second.stage == Stage::kReady ? &it->second.program.program() : nullptr;
}

bool ProgramBuilder::Failed(std::string_view key) const {
  const auto it = entries_.find(key);
  return it != entries_.end() && it->second.stage == Stage::kFailed;
}

void ProgramBuilder::Poll(const ScreenQuad& quad) {
  for (auto& [key, e] : entries_) {
    if (e.stage != Stage::kBuilding) continue;
    if (e.program.Poll()) SetStage(e, Stage::kLinked);
    if (e.program.Failed()) SetStage(e, Stage::kFailed);
  }
  if (Entry* linked = First(Stage::kLinked)) {
    FirstDraw(linked->program.program(), linked->shape, host_, quad);
    SetStage(*linked, Stage::kReady);
    return;
  }
  if (Entry* queued = First(Stage::kQueued)) StartNow(*queued);
}

void ProgramBuilder::FirstDrawsAtInitialisation(const ScreenQuad& quad) {
  initialising_ = false;
  for (auto& [key, e] : entries_) {
    if (e.stage == Stage::kBuilding) {
      if (e.program.Poll()) SetStage(e, Stage::kLinked);
      if (e.program.Failed()) SetStage(e, Stage::kFailed);
    }
    if (e.stage != Stage::kLinked) continue;
    FirstDraw(e.program.program(), e.shape, host_, quad);
    SetStage(e, Stage::kReady);
  }
}

void ProgramBuilder::WarmNow(const GlProgram& program, const DrawShape& shape, const ScreenQuad& quad,
                             const HostFormats& host) {
  if (program.name()) FirstDraw(program, shape, host, quad);
}

bool ProgramBuilder::LearnHostFramebuffer(TextureName hostInput, int32_t inputWidth, int32_t inputHeight) {
  if (hostLearned_) return false;
  hostLearned_ = true;
  return LearnHostFormats(&host_, hostInput, inputWidth, inputHeight);
}

void ProgramBuilder::WarmHostTargetsAgain(const ScreenQuad& quad) {
  for (auto& [key, e] : entries_)
    if (e.stage == Stage::kReady && (e.shape.targetFormat == kHostFramebufferFormat || MayReadHostInput(e.shape)))
      FirstDraw(e.program.program(), e.shape, host_, quad);
}

void ProgramBuilder::Forget(std::string_view key) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;
  SetStage(it->second, Stage::kReady);
  entries_.erase(it);
}

void ProgramBuilder::Release() {
  for (auto& [key, e] : entries_) SetStage(e, Stage::kReady);
  entries_.clear();
  initialised_ = initialising_ = false;
}

int ProgramBuilder::Building() const {
  int n = 0;
  for (const auto& [key, e] : entries_) n += CountsAsBuilding(e.stage) ? 1 : 0;
  return n;
}

int ProgramBuilder::BuildingInLibrary() { return g_buildingInLibrary; }

}  // namespace ffglex
