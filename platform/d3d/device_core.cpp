// The device core: real resources and state, scene and loss rules, and the draw recorder; the
// pixels of clears, draws and presents go to the renderer when there is one.
#include "platform/d3d/device_core.h"

#include "platform/d3d/format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace d3d::core {
namespace {

// Software vertex processing gives every shader this many constants, whatever the caps say.
constexpr UINT kSoftwareShaderConstants = 96;
// ConstantCount clamps the caps' MaxVertexShaderConst into the range from kSoftwareShaderConstants
// to this bound. Caps reporting 0 still give 96 registers, and caps reporting 20000 give 8192.
constexpr UINT kMaxShaderConstants = 8192;
// Masking both sides with this keeps only the version number, so CreateVertexShader can compare
// versions as integers. Version 1.1 is 0x0101, which is above 1.0 at 0x0100.
constexpr DWORD kShaderVersionBits = 0xFFFF;  // major << 8 | minor

// Shader handles are odd; no flexible vertex format has bit 0.
bool IsShaderHandle(DWORD handle) { return (handle & 1) != 0; }

// Each stream of a draw as the executor reads it: vertex i at data + i * stride.
std::array<vs::StreamView, kMaxStreams> ViewsOf(const DrawSubmission& draw) {
  // Value-initialised, so any stream with neither a bound buffer nor a user pointer keeps a null
  // data pointer.
  std::array<vs::StreamView, kMaxStreams> views{};
  for (UINT stream = 0; stream < kMaxStreams; ++stream) {
    const DrawStream& source = draw.streams[stream];
    // A bound vertex buffer wins over a user pointer. BindStreams fills only the buffer and
    // UserStream fills only the data pointer, so in practice just one of them is set.
    const BYTE* data = source.buffer != nullptr ? source.buffer->Bytes().data() : source.data;
    if (data == nullptr) continue;
    // The view already starts at the base vertex, so readers add only firstVertex. For example,
    // baseVertex 10 with stride 32 starts the view 320 bytes in. The size_t cast keeps the product
    // from wrapping in 32 bits.
    views[stream] = {data + static_cast<size_t>(draw.baseVertex) * source.stride, source.stride};
  }
  return views;
}

// Relies on the primitive type values being contiguous from point list through triangle fan.
// Anything else, including 0, is refused by PrepareDraw.
bool IsValidPrimitive(D3DPRIMITIVETYPE type) {
  return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN;
}

// Accepts view, projection, the eight texture matrices, and kMaxWorldMatrices world matrices
// counted from D3DTS_WORLD. SetTransform and GetTransform refuse every other value.
bool IsValidTransform(D3DTRANSFORMSTATETYPE type) {
  return type == D3DTS_VIEW || type == D3DTS_PROJECTION ||
         (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7) ||
         (type >= D3DTS_WORLD && type < D3DTS_WORLD + kMaxWorldMatrices);
}

// Small plain draws of triangles are tested against the view before they are handed on: the
// quads of a sky box, a sun and its flares, most of them out of sight in any one view.
constexpr UINT kMostVerticesTested = 64;
// How far past a side of the clip volume, as a share of |w|, every vertex must lie: more than
// the shift of half a pixel a renderer may add in a viewport of 16 pixels or more.
constexpr float kClipMargin = 1.0f / 16;

// True when the draw is a small plain one of triangles whose vertices all lie beyond one side of
// the clip volume: then it cannot shade a pixel.
bool OutsideTheView(const DrawSubmission& draw, const FixedFunctionState& state) {
  // Point and line draws are never tested: only the three triangle topologies qualify.
  const bool triangles = draw.primitive == D3DPT_TRIANGLELIST ||
                         draw.primitive == D3DPT_TRIANGLESTRIP ||
                         draw.primitive == D3DPT_TRIANGLEFAN;
  // The test only reads untransformed XYZ positions from stream 0. It therefore skips shader
  // draws, indexed draws, draws above 64 vertices, and any format whose position is not plain XYZ,
  // such as pretransformed or blended positions.
  if (!triangles || draw.shader != nullptr || draw.indexSize != 0 ||
      draw.vertexCount > kMostVerticesTested ||
      (state.vertexShader & D3DFVF_POSITION_MASK) != D3DFVF_XYZ) {
    return false;
  }
  // A flexible vertex format keeps its whole vertex in stream 0, with the three position floats
  // first.
  const DrawStream& stream = draw.streams[0];
  const BYTE* data = stream.buffer != nullptr ? stream.buffer->Bytes().data() : stream.data;
  // Byte offset of the first vertex drawn. For example, baseVertex 0, firstVertex 4 and stride 24
  // start reading at byte 96.
  data += (size_t{draw.baseVertex} + draw.firstVertex) * stream.stride;
  // Row-vector convention: a position goes through world, then view, then projection, so the
  // combined matrix is world × view × projection in that order.
  const D3DMATRIX toClip =
      Multiply(Multiply(state.Transform(D3DTS_WORLD), state.Transform(D3DTS_VIEW)),
               state.Transform(D3DTS_PROJECTION));
  // Which sides every vertex so far lies beyond: x < -w, x > w, y < -w, y > w, z < 0, z > w.
  unsigned beyondAll = 0x3F;
  // The loop stops as soon as no side is shared by every vertex seen so far, because then nothing
  // can be culled.
  for (UINT vertex = 0; vertex < draw.vertexCount && beyondAll != 0; ++vertex) {
    float position[3];
    // Copied out with memcpy because the stride need not keep the floats aligned.
    std::memcpy(position, data + size_t{vertex} * stream.stride, sizeof(position));
    float clip[4];
    for (int column = 0; column < 4; ++column) {
      // Row vector (x, y, z, 1) times the matrix, one clip component per column. The fourth row
      // carries the translation.
      clip[column] = position[0] * toClip.m[0][column] + position[1] * toClip.m[1][column] +
                     position[2] * toClip.m[2][column] + toClip.m[3][column];
    }
    // The margin grows with |w|. With w = 2 the margin is 0.125, so x must be below −2.125 to
    // count as beyond the left side.
    const float w = clip[3], margin = kClipMargin * std::abs(w);
    // Depth uses the 0..w clip range rather than −w..w. Each bit marks one side, matching the
    // order in the comment on beyondAll.
    const unsigned beyond = (clip[0] < -w - margin ? 1u : 0u) | (clip[0] > w + margin ? 2u : 0u) |
                            (clip[1] < -w - margin ? 4u : 0u) | (clip[1] > w + margin ? 8u : 0u) |
                            (clip[2] < -margin ? 16u : 0u) | (clip[2] > w + margin ? 32u : 0u);
    // ANDing keeps only sides that every vertex lies beyond. A triangle whose vertices lie beyond
    // different sides, say one left and one top, is kept even if it shows nothing, so the test
    // only ever removes draws that surely shade no pixel.
    beyondAll &= beyond;
  }
  // A non-zero mask means all vertices share at least one outer side.
  return beyondAll != 0;
}

// Copies exactly count bytes starting at from. Callers must already have checked the range with
// Fits or the span checks.
std::vector<BYTE> CopyBytes(const BYTE* from, size_t count) {
  return std::vector<BYTE>(from, from + count);
}

// Whether [offset, offset + count * size) fits in length bytes, without overflow.
bool Fits(uint64_t offset, uint64_t count, uint64_t size, uint64_t length) {
  // The arguments are 64-bit, so the product of the 32-bit counts and sizes passed in does not
  // wrap. For example, offset 96, count 3 and size 32 need a length of at least 192.
  return offset + count * size <= length;
}

// The part of a rectangle inside the viewport and a surface of width x height.
std::optional<D3DRECT> ClipToViewport(const D3DRECT& rect, const D3DVIEWPORT8& viewport, UINT width,
                                      UINT height) {
  // Each edge is the tightest of the rectangle, the viewport and the surface. Left and top never
  // go below 0.
  const LONG left = std::max({rect.x1, static_cast<LONG>(viewport.X), LONG{0}});
  const LONG top = std::max({rect.y1, static_cast<LONG>(viewport.Y), LONG{0}});
  // For example, a full-surface rectangle with viewport X 10, Y 20, Width 100, Height 50 on a
  // 640×480 surface gives {10, 20, 110, 70}.
  const LONG right =
      std::min({rect.x2, static_cast<LONG>(viewport.X + viewport.Width), static_cast<LONG>(width)});
  const LONG bottom = std::min(
      {rect.y2, static_cast<LONG>(viewport.Y + viewport.Height), static_cast<LONG>(height)});
  // An empty or inverted result becomes nullopt, so callers skip that area entirely.
  if (left >= right || top >= bottom) return std::nullopt;
  return D3DRECT{left, top, right, bottom};
}

}  // namespace

Device::Device(Direct3D* parent, const D3DDEVICE_CREATION_PARAMETERS& creation,
               const D3DPRESENT_PARAMETERS& params, std::unique_ptr<Renderer> renderer)
    : parent_(parent),
      creation_(creation),
      params_(params),
      renderer_(std::move(renderer)),
      recording_(renderer_ == nullptr) {
  // The implicit surfaces must exist before ResetState, which binds them as the render target and
  // depth stencil.
  MakeImplicitSurfaces(params_, &backBuffer_, &autoDepth_);
  ResetState();
  parent_->AddRef();  // last: a constructor that throws must leave the parent as it was
}

// Balances the AddRef taken at the end of the constructor.
Device::~Device() { parent_->Release(); }

HRESULT Device::QueryInterface(const IID& iid, void** object) {
  return AnswerQuery<IDirect3DDevice8>(iid, object, this, {&IID_IUnknown, &IID_IDirect3DDevice8});
}

ULONG Device::Release() {
  // The object deletes itself when the count reaches zero, so the caller must not touch it after a
  // final Release.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// ---- Device life
// ----------------------------------------------------------------------------------

HRESULT Device::LossResult() const {
  // Maps the loss state to the code the API reports. Clear, ShowInWindow and TestCooperativeLevel
  // all go through here.
  switch (loss_) {
    case DeviceLoss::None:
      return D3D_OK;
    case DeviceLoss::Lost:
      return D3DERR_DEVICELOST;
    case DeviceLoss::NotReset:
      return D3DERR_DEVICENOTRESET;
  }
  // Reached only for a loss value outside the three named ones.
  return D3D_OK;
}

HRESULT Device::TestCooperativeLevel() { return LossResult(); }

// Sums MemoryBytes over every live resource hold. With defaultPoolOnly, only holds in
// D3DPOOL_DEFAULT count.
UINT Device::UsedMemory(bool defaultPoolOnly) const {
  UINT used = 0;
  for (const DeviceHold* hold : live_)
    if (!defaultPoolOnly || hold->Pool() == D3DPOOL_DEFAULT) used += hold->MemoryBytes();
  return used;
}

UINT Device::GetAvailableTextureMem() {
  const UINT used = UsedMemory();
  // Clamped at 0 rather than letting the unsigned subtraction wrap. For example, a budget of 64
  // with 80 used reports 0.
  return used >= Config().textureMemory ? 0 : Config().textureMemory - used;
}

// The request is accepted and ignored; nothing is evicted.
HRESULT Device::ResourceManagerDiscardBytes(DWORD) { return D3D_OK; }

HRESULT Device::GetDirect3D(IDirect3D8** direct3d) {
  return HandOut<IDirect3D8>(parent_, direct3d);
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps) {
  if (caps == nullptr) return D3DERR_INVALIDCALL;
  *caps = Config().caps;
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (mode == nullptr) return D3DERR_INVALIDCALL;
  *mode = Config().desktop;
  // Windowed devices report the desktop mode from the config. Full-screen devices report the back
  // buffer's size, format and refresh rate instead.
  if (!params_.Windowed) {
    *mode = {params_.BackBufferWidth, params_.BackBufferHeight, params_.FullScreen_RefreshRateInHz,
             params_.BackBufferFormat};
  }
  return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) {
  if (params == nullptr) return D3DERR_INVALIDCALL;
  *params = creation_;
  return D3D_OK;
}

HRESULT Device::TakeInjectedFailure() {
  // An injected failure fires once: the next creation call returns it, and the slot goes back to
  // D3D_OK.
  const HRESULT failure = injectedFailure_;
  injectedFailure_ = D3D_OK;
  return failure;
}

// Resources outside the default pool never fail for lack of memory.
HRESULT Device::CheckMemory(D3DPOOL pool, UINT bytes) const {
  if (pool != D3DPOOL_DEFAULT) return D3D_OK;
  // Managed resources keep their copy in system memory: the runtime evicts them from texture
  // memory to make room, so only what the default pool holds can refuse a creation.
  const UINT used = UsedMemory(true);
  // The first test keeps the subtraction from wrapping when usage already exceeds the budget. For
  // example, budget 100, used 90 and request 20: 20 > 10 gives D3DERR_OUTOFVIDEOMEMORY.
  return used > Config().textureMemory || bytes > Config().textureMemory - used
             ? D3DERR_OUTOFVIDEOMEMORY
             : D3D_OK;
}

HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* params,
                                          IDirect3DSwapChain8** swapChain) {
  // Cleared first so every failure path leaves the caller with a null pointer.
  if (swapChain == nullptr) return D3DERR_INVALIDCALL;
  *swapChain = nullptr;
  // The injected failure is consumed before validation, so even a valid call fails once.
  if (const HRESULT failure = TakeInjectedFailure(); FAILED(failure)) return failure;
  // CompleteParameters may fill in fields of params, so the back buffer size and format are read
  // only after it succeeds.
  if (const HRESULT invalid = parent_->CompleteParameters(params); FAILED(invalid)) return invalid;
  const UINT bytes =
      SurfaceSize(params->BackBufferFormat, params->BackBufferWidth, params->BackBufferHeight);
  if (const HRESULT full = CheckMemory(D3DPOOL_DEFAULT, bytes); FAILED(full)) return full;
  // The swap chain is written inside the Allocating call, and that call's result is what the
  // caller gets.
  return Allocating([&] { *swapChain = new SwapChain(this, *params, bytes); });
}

// Writes into caller-given pointers so Reset can build replacements in locals and swap them in
// only on success.
void Device::MakeImplicitSurfaces(const D3DPRESENT_PARAMETERS& params, SurfacePtr* backBuffer,
                                  SurfacePtr* autoDepth) {
  *backBuffer = std::make_unique<Surface>(
      this,
      SurfaceLayout{params.BackBufferFormat, params.BackBufferWidth, params.BackBufferHeight,
                    D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT},
      SurfaceOwnership::Implicit, nullptr);
  // Without an auto depth stencil the slot ends empty rather than keeping a surface from earlier
  // parameters.
  autoDepth->reset();
  if (params.EnableAutoDepthStencil) {
    *autoDepth = std::make_unique<Surface>(
        this,
        SurfaceLayout{params.AutoDepthStencilFormat, params.BackBufferWidth,
                      params.BackBufferHeight, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT},
        SurfaceOwnership::Implicit, nullptr);
  }
}

// Returns every binding and state to its defaults: the implicit surfaces become the target and
// depth stencil, the viewport and fixed-function state come from the current params_, and the
// scene flag is cleared.
void Device::ResetState() {
  for (auto& texture : textures_) texture.Set(nullptr, false);
  for (auto& stream : streams_) stream.Set(nullptr, false);
  streamStrides_.fill(0);
  indices_.Set(nullptr, false);
  baseVertexIndex_ = 0;
  renderTarget_.Set(backBuffer_.get(), false);
  depthStencil_.Set(autoDepth_.get(), false);
  state_ = DefaultFixedFunctionState(params_, creation_.BehaviorFlags, params_.BackBufferWidth,
                                     params_.BackBufferHeight);
  // Every constant register is zeroed, sized by ConstantCount.
  shaderConstants_.assign(ConstantCount(), vs::Vec4{});
  inScene_ = false;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  // Only a device in the None or NotReset state can be reset. A lost device must first become
  // NotReset.
  if (loss_ == DeviceLoss::Lost) return D3DERR_DEVICELOST;
  if (const HRESULT invalid = parent_->CompleteParameters(params); FAILED(invalid)) return invalid;
  // The device lets go of what it has bound; what the caller still holds decides.
  renderTarget_.Set(nullptr, false);
  depthStencil_.Set(nullptr, false);
  for (auto& texture : textures_) texture.Set(nullptr, false);
  for (auto& stream : streams_) stream.Set(nullptr, false);
  indices_.Set(nullptr, false);
  // Any default-pool resource still alive blocks the reset.
  const bool defaultPoolAlive = std::any_of(
      live_.begin(), live_.end(), [](const DeviceHold* h) { return h->Pool() == D3DPOOL_DEFAULT; });
  // The implicit back buffer or depth surface still being referenced blocks the reset too, for
  // example after GetBackBuffer without a matching Release.
  const bool implicitHeld =
      backBuffer_->ImplicitReferences() > 0 || (autoDepth_ && autoDepth_->ImplicitReferences() > 0);
  if (defaultPoolAlive || implicitHeld) {
    // A refused reset marks the device NotReset. Clear and Present then return
    // D3DERR_DEVICENOTRESET until a Reset succeeds.
    loss_ = DeviceLoss::NotReset;
    return D3DERR_INVALIDCALL;
  }
  // New surfaces are built into locals, so a failed allocation leaves the old implicit surfaces
  // and params_ untouched.
  SurfacePtr backBuffer;
  SurfacePtr autoDepth;
  if (const HRESULT full =
          Allocating([&] { MakeImplicitSurfaces(*params, &backBuffer, &autoDepth); });
      FAILED(full)) {
    loss_ = DeviceLoss::NotReset;
    return full;
  }
  // params_ changes only after the new surfaces exist. ResetState then reads the new size for the
  // default viewport.
  params_ = *params;
  backBuffer_ = std::move(backBuffer);
  autoDepth_ = std::move(autoDepth);
  ResetState();
  loss_ = DeviceLoss::None;
  return D3D_OK;
}

HRESULT Device::ShowInWindow(HWND window, Surface& backBuffer) {
  // A lost or not-reset device shows nothing and counts no present.
  if (const HRESULT lost = LossResult(); FAILED(lost)) return lost;
  const SurfaceLayout& layout = backBuffer.Layout();
  // With a renderer the pixels stay in the renderer. The window is marked stale, and its image is
  // read back lazily by RefreshPresented.
  if (renderer_) {
    // Showing the image shades fragments of its own, apart from any pass of the frame.
    BeginPass("present");
    if (const HRESULT failed =
            renderer_->Present(window, backBuffer, straightGamma_ ? nullptr : &gamma_);
        FAILED(failed)) {
      return failed;
    }
    stale_.insert(window);
    ++presentCount_;
    return D3D_OK;
  }
  // Without a renderer, the back buffer is read row by row into width × height colours.
  PresentedImage image{layout.width, layout.height, {}};
  image.pixels.resize(static_cast<size_t>(layout.width) * layout.height);
  for (UINT y = 0; y < layout.height; ++y)
    backBuffer.ReadRow(y, image.pixels.data() + static_cast<size_t>(y) * layout.width);
  if (!straightGamma_)
    for (D3DCOLOR& pixel : image.pixels) pixel = ThroughGammaRamp(pixel, gamma_);
  // Replaces any image shown earlier in the same window.
  presented_[window] = std::move(image);
  ++presentCount_;
  return D3D_OK;
}

// The flags are ignored, and a null ramp leaves the current one unchanged.
void Device::SetGammaRamp(DWORD, const D3DGAMMARAMP* ramp) {
  if (ramp == nullptr) return;
  gamma_ = *ramp;
  const D3DGAMMARAMP straight = StraightGammaRamp();
  // The straight flag is cached here so each present can skip the ramp. memcmp compares the whole
  // ramp, byte for byte.
  straightGamma_ = std::memcmp(&gamma_, &straight, sizeof straight) == 0;
}

void Device::GetGammaRamp(D3DGAMMARAMP* ramp) {
  if (ramp != nullptr) *ramp = gamma_;
}

HWND Device::PresentWindow() const {
  // The device window wins; the focus window is used only when none was given.
  return params_.hDeviceWindow != nullptr ? params_.hDeviceWindow : creation_.hFocusWindow;
}

// The source and destination rectangles and the dirty region are ignored: the whole back buffer
// goes to the window.
HRESULT Device::Present(const RECT*, const RECT*, HWND overrideWindow, const void*) {
  return ShowInWindow(overrideWindow != nullptr ? overrideWindow : PresentWindow(), *backBuffer_);
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** backBuffer) {
  // Only back buffer 0 exists.
  if (index != 0) return D3DERR_INVALIDCALL;
  return HandOut<IDirect3DSurface8>(backBuffer_.get(), backBuffer);
}

void Device::RefreshPresented() const {
  // Windows enter stale_ only in the renderer branch of ShowInWindow. Each stale window's image is
  // pulled from the renderer into presented_, and then the set is emptied.
  for (HWND window : stale_) renderer_->ReadPresented(window, &presented_[window]);
  stale_.clear();
}

const PresentedImage* Device::Presented(HWND window) const {
  // Pulls in any renderer images first, so the answer reflects the latest Present.
  RefreshPresented();
  const auto found = presented_.find(window);
  // Points into presented_, so it stays valid only until the map next changes.
  return found == presented_.end() ? nullptr : &found->second;
}

bool Device::ReadDepthStencil(IDirect3DSurface8* surface, std::vector<float>* depth,
                              std::vector<BYTE>* stencil) const {
  // Surfaces from another device, and colour surfaces, give false with the outputs untouched.
  const Surface* own = OwnSurface(surface);
  if (own == nullptr || !own->IsDepth()) return false;
  // Each output is optional; a null pointer skips that plane.
  if (depth != nullptr) *depth = own->Depth();
  if (stencil != nullptr) *stencil = own->Stencil();
  return true;
}

// ---- Resources
// ------------------------------------------------------------------------------------

HRESULT Device::CheckTextureSize(UINT width, UINT height) const {
  const D3DCAPS8& caps = Config().caps;
  // Both the caps and kMaxSurfaceEdge bound each edge. Zero-sized textures are refused.
  if (width == 0 || height == 0 || width > std::min(caps.MaxTextureWidth, kMaxSurfaceEdge) ||
      height > std::min(caps.MaxTextureHeight, kMaxSurfaceEdge)) {
    return D3DERR_INVALIDCALL;
  }
  // x & (x − 1) clears the lowest set bit, leaving zero only for powers of two. For example, 48 &
  // 47 = 32, so 48 is not one, while 64 & 63 = 0.
  const bool powersOfTwo = (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
  // A power-of-two rule applies only when the caps demand it and do not also allow conditional
  // non-power-of-two sizes.
  if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
      !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) && !powersOfTwo) {
    return D3DERR_INVALIDCALL;
  }
  if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height) {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture8** texture) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // Each creation call follows the same order: clear the output, consume any injected failure,
  // validate, check memory, then allocate.
  if (const HRESULT failure = TakeInjectedFailure(); FAILED(failure)) return failure;
  if (const HRESULT badSize = CheckTextureSize(width, height); FAILED(badSize)) return badSize;
  // Render-target textures must use a listed render-target format and the default pool. Other
  // textures only need a listed texture format.
  const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
  if (renderTarget ? !IsListed(Config().renderTargetFormats, format) || pool != D3DPOOL_DEFAULT
                   : !IsListed(Config().textureFormats, format)) {
    return D3DERR_INVALIDCALL;
  }
  const UINT fullChain = FullMipCount(width, height);
  if (levels > fullChain) return D3DERR_INVALIDCALL;
  // A level count of 0 asks for the full mip chain down to 1×1.
  if (levels == 0) levels = fullChain;
  UINT bytes = 0;
  // The memory checked is the sum over every level actually created.
  for (UINT level = 0; level < levels; ++level) {
    bytes += SurfaceSize(format, MipDimension(width, level), MipDimension(height, level));
  }
  if (const HRESULT full = CheckMemory(pool, bytes); FAILED(full)) return full;
  return Allocating([&] {
    *texture = new Texture(this, {format, width, height, usage, pool}, levels,
                           pool == D3DPOOL_SYSTEMMEM ? 0 : bytes);
  });
}

HRESULT Device::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DCubeTexture8** cubeTexture) {
  if (cubeTexture == nullptr) return D3DERR_INVALIDCALL;
  *cubeTexture = nullptr;
  if (const HRESULT failure = TakeInjectedFailure(); FAILED(failure)) return failure;
  const D3DCAPS8& caps = Config().caps;
  // Cube maps need the cube-map cap at all.
  if (!(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) return D3DERR_INVALIDCALL;
  // Computed before the zero test; 0 would pass this bit test, but edgeLength 0 is refused just
  // below.
  const bool powerOfTwo = (edgeLength & (edgeLength - 1)) == 0;
  if (edgeLength == 0 || edgeLength > std::min(caps.MaxTextureWidth, kMaxSurfaceEdge) ||
      ((caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) && !powerOfTwo)) {
    return D3DERR_INVALIDCALL;
  }
  const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
  if (renderTarget ? !IsListed(Config().renderTargetFormats, format) || pool != D3DPOOL_DEFAULT
                   : !IsListed(Config().textureFormats, format)) {
    return D3DERR_INVALIDCALL;
  }
  const UINT fullChain = FullMipCount(edgeLength, edgeLength);
  if (levels > fullChain) return D3DERR_INVALIDCALL;
  if (levels == 0) levels = fullChain;
  UINT bytes = 0;
  for (UINT level = 0; level < levels; ++level) {
    const UINT edge = MipDimension(edgeLength, level);
    // Each level holds one surface per cube face.
    bytes += kCubeFaceCount * SurfaceSize(format, edge, edge);
  }
  if (const HRESULT full = CheckMemory(pool, bytes); FAILED(full)) return full;
  return Allocating([&] {
    *cubeTexture = new CubeTexture(this, {format, edgeLength, edgeLength, usage, pool}, levels,
                                   pool == D3DPOOL_SYSTEMMEM ? 0 : bytes);
  });
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer8** buffer) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (const HRESULT failure = TakeInjectedFailure(); FAILED(failure)) return failure;
  // Zero-length buffers are refused. With a flexible vertex format, the buffer must hold at least
  // one whole vertex.
  if (length == 0 || (fvf != 0 && length < FvfVertexSize(fvf))) return D3DERR_INVALIDCALL;
  if (const HRESULT full = CheckMemory(pool, length); FAILED(full)) return full;
  return Allocating([&] { *buffer = new VertexBuffer(this, length, usage, fvf, pool); });
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** buffer) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (const HRESULT failure = TakeInjectedFailure(); FAILED(failure)) return failure;
  // IndexSize returns 0 for formats that are not index formats, which refuses them.
  if (length == 0 || IndexSize(format) == 0) return D3DERR_INVALIDCALL;
  if (const HRESULT full = CheckMemory(pool, length); FAILED(full)) return full;
  return Allocating([&] { *buffer = new IndexBuffer(this, length, usage, format, pool); });
}

// Shared by the render-target, depth-stencil and image-surface creators, which each pick the usage
// and pool.
HRESULT Device::CreateStandaloneSurface(const SurfaceLayout& layout, IDirect3DSurface8** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (const HRESULT failure = TakeInjectedFailure(); FAILED(failure)) return failure;
  // BitsPerPixel of 0 marks a format the device cannot store.
  if (layout.width == 0 || layout.height == 0 || layout.width > kMaxSurfaceEdge ||
      layout.height > kMaxSurfaceEdge || BitsPerPixel(layout.format) == 0) {
    return D3DERR_INVALIDCALL;
  }
  if (const HRESULT full =
          CheckMemory(layout.pool, SurfaceSize(layout.format, layout.width, layout.height));
      FAILED(full)) {
    return full;
  }
  return Allocating(
      [&] { *surface = new Surface(this, layout, SurfaceOwnership::Standalone, nullptr); });
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                   BOOL, IDirect3DSurface8** surface) {
  // The multisample type and lockable flag are accepted but ignored.
  if (!IsListed(Config().renderTargetFormats, format)) return D3DERR_INVALIDCALL;
  return CreateStandaloneSurface({format, width, height, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT},
                                 surface);
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                          D3DMULTISAMPLE_TYPE, IDirect3DSurface8** surface) {
  if (!IsListed(Config().depthFormats, format)) return D3DERR_INVALIDCALL;
  return CreateStandaloneSurface({format, width, height, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT},
                                 surface);
}

HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                                   IDirect3DSurface8** surface) {
  // Image surfaces live in system memory with no usage, and may not use depth formats.
  if (IsDepthFormat(format)) return D3DERR_INVALIDCALL;
  return CreateStandaloneSurface({format, width, height, 0, D3DPOOL_SYSTEMMEM}, surface);
}

Surface* Device::OwnSurface(IDirect3DSurface8* surface) const {
  // Null, or an interface not implemented by this device's Surface type, yields null.
  auto* own = dynamic_cast<Surface*>(surface);
  return own != nullptr && own->Owner() == this ? own : nullptr;
}

HRESULT Device::CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT rectCount,
                          IDirect3DSurface8* destination, const POINT* destPoints) {
  Surface* from = OwnSurface(source);
  Surface* to = OwnSurface(destination);
  // Both surfaces must belong to this device and be different. Refusing the same surface rules out
  // overlapping source and destination.
  if (from == nullptr || to == nullptr || from == to) return D3DERR_INVALIDCALL;
  const D3DFORMAT format = from->Layout().format;
  // Formats must match because bytes are copied with no conversion. Depth sources and locked
  // surfaces are refused.
  if (format != to->Layout().format || from->IsDepth() || from->IsLocked() || to->IsLocked()) {
    return D3DERR_INVALIDCALL;
  }
  // Both surfaces go through BeforeMemoryAccess before their bytes are read or written, and the
  // destination is touched as written.
  BeforeMemoryAccess(*from);
  BeforeMemoryAccess(*to);
  to->Slot().Touch();
  const RECT whole = {0, 0, static_cast<LONG>(from->Layout().width),
                      static_cast<LONG>(from->Layout().height)};
  // Null rectangles mean one copy of the whole source, and rectCount is then ignored.
  const UINT count = sourceRects == nullptr ? 1 : rectCount;
  // Check every rectangle before copying any, so a refused copy changes nothing.
  for (int pass = 0; pass < 2; ++pass) {
    for (UINT i = 0; i < count; ++i) {
      const RECT rect = sourceRects == nullptr ? whole : sourceRects[i];
      // Null points place each rectangle at the same coordinates in the destination.
      const POINT at = destPoints == nullptr ? POINT{rect.left, rect.top} : destPoints[i];
      // The destination rectangle is the source rectangle's size moved to the given point.
      const RECT target = {at.x, at.y, at.x + (rect.right - rect.left),
                           at.y + (rect.bottom - rect.top)};
      if (pass == 0) {
        // The first pass only checks that every rectangle fits both surfaces; the second pass
        // copies.
        if (!from->Holds(rect) || !to->Holds(target)) return D3DERR_INVALIDCALL;
        continue;
      }
      const UINT width = static_cast<UINT>(rect.right - rect.left);
      // RowCount and RowPitch turn the rectangle's pixel height and width into the format's
      // storage rows and bytes per row.
      const UINT rows = RowCount(format, static_cast<UINT>(rect.bottom - rect.top));
      const UINT rowBytes = RowPitch(format, width);
      const BYTE* in = from->Bits() + from->ByteOffset(rect.left, rect.top);
      BYTE* out = to->Bits() + to->ByteOffset(target.left, target.top);
      // Each row is stepped by its own surface's pitch, so the two surfaces may have different
      // pitches.
      for (UINT row = 0; row < rows; ++row) {
        std::memcpy(out + static_cast<size_t>(row) * to->Pitch(),
                    in + static_cast<size_t>(row) * from->Pitch(), rowBytes);
      }
    }
  }
  return D3D_OK;
}

HRESULT Device::GetFrontBuffer(IDirect3DSurface8* destination) {
  Surface* to = OwnSurface(destination);
  // The destination must be an unlocked A8R8G8B8 surface of this device.
  if (to == nullptr || to->Layout().format != D3DFMT_A8R8G8B8 || to->IsLocked()) {
    return D3DERR_INVALIDCALL;
  }
  D3DDISPLAYMODE screen{};
  // The screen size is the display mode: the desktop when windowed, the back buffer when full
  // screen.
  GetDisplayMode(&screen);
  if (to->Layout().width != screen.Width || to->Layout().height != screen.Height) {
    return D3DERR_INVALIDCALL;
  }
  constexpr D3DCOLOR kDesktopColor = 0xFF000000u;  // opaque black where no window shows
  constexpr UINT kBytes = 4;
  // Fetches renderer images first so the capture matches the latest presents.
  RefreshPresented();
  BeforeMemoryAccess(*to);
  to->Slot().Touch();
  // The whole screen is first filled with the desktop colour, then windows are drawn over it.
  for (UINT y = 0; y < screen.Height; ++y) {
    for (UINT x = 0; x < screen.Width; ++x) {
      StorePixel(to->Bits() + to->ByteOffset(x, y), kBytes, kDesktopColor);
    }
  }
  // Windows are drawn in the map's iteration order, so where two overlap the later one covers the
  // earlier.
  for (const auto& [window, image] : presented_) {
    // Full screen shows only the device's own window, at the origin.
    if (!params_.Windowed && window != PresentWindow()) continue;
    const auto origin = windowOrigins_.find(window);
    // A windowed image goes at its recorded window origin, or at 0,0 when none is recorded.
    const POINT at =
        params_.Windowed && origin != windowOrigins_.end() ? origin->second : POINT{0, 0};
    for (UINT y = 0; y < image.height; ++y) {
      for (UINT x = 0; x < image.width; ++x) {
        // 64-bit so a negative origin plus x cannot wrap. For example, origin x −10 with image x 5
        // gives −5, which is skipped.
        const int64_t screenX = at.x + static_cast<int64_t>(x);
        const int64_t screenY = at.y + static_cast<int64_t>(y);
        if (screenX < 0 || screenY < 0 || screenX >= screen.Width || screenY >= screen.Height) {
          continue;
        }
        StorePixel(
            to->Bits() + to->ByteOffset(static_cast<UINT>(screenX), static_cast<UINT>(screenY)),
            kBytes, image.pixels[static_cast<size_t>(y) * image.width + x]);
      }
    }
  }
  return D3D_OK;
}

// ---- Targets and scenes
// ---------------------------------------------------------------------------

HRESULT Device::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) {
  Surface* target = OwnSurface(renderTarget);
  Surface* depth = OwnSurface(depthStencil);
  // Null arguments are allowed, but a non-null surface from another device is refused.
  if ((renderTarget != nullptr && target == nullptr) ||
      (depthStencil != nullptr && depth == nullptr)) {
    return D3DERR_INVALIDCALL;
  }
  // A colour target must have been created with render-target usage.
  if (target != nullptr && !(target->Layout().usage & D3DUSAGE_RENDERTARGET)) {
    return D3DERR_INVALIDCALL;
  }
  if (depth != nullptr) {
    if (!depth->IsDepth()) return D3DERR_INVALIDCALL;
    // The depth surface must be at least as large as the colour target in both edges.
    if (target != nullptr && (depth->Layout().width < target->Layout().width ||
                              depth->Layout().height < target->Layout().height)) {
      return D3DERR_INVALIDCALL;
    }
  }
  // Both bindings are replaced even when null is passed, which leaves that slot unbound.
  renderTarget_.Set(renderTarget, true);
  depthStencil_.Set(depthStencil, true);
  if (target != nullptr) {
    // A new target resets the viewport to cover all of it with depth 0..1. A null target keeps the
    // old viewport.
    state_.viewport = {0, 0, target->Layout().width, target->Layout().height, 0.0f, 1.0f};
  }
  // A scissor set for one target does not follow the drawing into another.
  state_.scissor = {};
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** renderTarget) {
  // Reports not-found when nothing is bound, instead of handing out null.
  if (renderTarget != nullptr && renderTarget_.Get() == nullptr) return D3DERR_NOTFOUND;
  return HandOut(renderTarget_.Get(), renderTarget);
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** depthStencil) {
  if (depthStencil != nullptr && depthStencil_.Get() == nullptr) return D3DERR_NOTFOUND;
  return HandOut(depthStencil_.Get(), depthStencil);
}

HRESULT Device::BeginScene() {
  // Scenes cannot nest; EndScene likewise refuses when no scene is open.
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) {
  if (const HRESULT lost = LossResult(); FAILED(lost)) return lost;
  // A positive count needs rectangles. With count 0 any rectangles passed are ignored and the
  // whole viewport is cleared.
  if (rectCount > 0 && rects == nullptr) return D3DERR_INVALIDCALL;
  Surface* target = OwnSurface(renderTarget_.Get());
  Surface* depth = OwnSurface(depthStencil_.Get());
  const bool clearTarget = (flags & D3DCLEAR_TARGET) != 0;
  const bool clearDepth = (flags & D3DCLEAR_ZBUFFER) != 0;
  const bool clearStencil = (flags & D3DCLEAR_STENCIL) != 0;
  // Each plane asked for must exist, and a stencil clear needs a depth format that has stencil
  // bits.
  if ((clearTarget && target == nullptr) || (clearDepth && depth == nullptr) ||
      (clearStencil && (depth == nullptr || !HasStencil(depth->Layout().format)))) {
    return D3DERR_INVALIDCALL;
  }
  // Written as a negated range test so NaN depth is refused too.
  if (clearDepth && !(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
  std::optional<uint32_t> packed;
  if (clearTarget) {
    // The colour is packed once into the target's format. Formats PackColor cannot produce refuse
    // the clear.
    packed = PackColor(target->Layout().format, color);
    if (!packed) return D3DERR_INVALIDCALL;
  }
  // Stands for "all of it": ClipToViewport cuts it down to the viewport and the surface.
  const D3DRECT everything = {0, 0, INT32_MAX, INT32_MAX};
  const UINT areas = rectCount == 0 ? 1 : rectCount;
  if (renderer_) {
    // The renderer path clips against the target's size, or the depth surface's size when no
    // target is bound. With neither bound it succeeds without doing anything.
    const Surface* frame = target != nullptr ? target : depth;
    if (frame == nullptr) return D3D_OK;
    // Areas that clip to nothing are dropped, so the renderer may get an empty list.
    std::vector<D3DRECT> clipped;
    for (UINT i = 0; i < areas; ++i) {
      if (const auto area = ClipToViewport(rectCount == 0 ? everything : rects[i], state_.viewport,
                                           frame->Layout().width, frame->Layout().height)) {
        clipped.push_back(*area);
      }
    }
    return renderer_->Clear(target, depth, clipped, flags, color, z, stencil);
  }
  for (UINT i = 0; i < areas; ++i) {
    const D3DRECT& rect = rectCount == 0 ? everything : rects[i];
    if (clearTarget) {
      // Bytes per pixel of the target format.
      const UINT bytes = BitsPerPixel(target->Layout().format) / 8;
      if (const auto area = ClipToViewport(rect, state_.viewport, target->Layout().width,
                                           target->Layout().height)) {
        // The area's first row, then copies of it.
        BYTE* first = target->Bits() + target->ByteOffset(area->x1, area->y1);
        const size_t rowBytes = static_cast<size_t>(area->x2 - area->x1) * bytes;
        // StorePixel writes the packed value at each pixel's width across the first row.
        for (size_t at = 0; at < rowBytes; at += bytes) StorePixel(first + at, bytes, *packed);
        // Later rows are copied from the first, each found through ByteOffset so the surface pitch
        // is respected.
        for (LONG y = area->y1 + 1; y < area->y2; ++y)
          std::memcpy(target->Bits() + target->ByteOffset(area->x1, y), first, rowBytes);
      }
    }
    if (clearDepth || clearStencil) {
      // The depth and stencil planes are indexed y × width + x, packed by the depth surface's
      // width.
      const UINT width = depth->Layout().width;
      if (const auto area = ClipToViewport(rect, state_.viewport, width, depth->Layout().height)) {
        // In each plane cleared, the area's first row, then copies of it.
        const auto columns = static_cast<size_t>(area->x2 - area->x1);
        // One fill serves both the float depth plane and the byte stencil plane. sizeof value
        // gives each element's size in bytes.
        const auto fill = [&](auto* plane, auto value) {
          const auto at = [&](LONG y) {
            return plane + static_cast<size_t>(y) * width + static_cast<size_t>(area->x1);
          };
          std::fill_n(at(area->y1), columns, value);
          for (LONG y = area->y1 + 1; y < area->y2; ++y)
            std::memcpy(at(y), at(area->y1), columns * sizeof value);
        };
        if (clearDepth) fill(depth->Depth().data(), z);
        // The stencil value is cut to its low 8 bits; for example, 0x1FF stores 0xFF.
        if (clearStencil) fill(depth->Stencil().data(), static_cast<BYTE>(stencil));
      }
    }
  }
  return D3D_OK;
}

// ---- Fixed-function state
// -------------------------------------------------------------------------

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (matrix == nullptr || !IsValidTransform(state)) return D3DERR_INVALIDCALL;
  // The matrix is stored whole, with no check of its values.
  state_.transforms[state] = *matrix;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (matrix == nullptr || !IsValidTransform(state)) return D3DERR_INVALIDCALL;
  *matrix = state_.Transform(state);
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  // The negated test also refuses NaN. For example, MinZ 0.5 with MaxZ 0.2 is refused.
  if (!(viewport->MinZ >= 0.0f && viewport->MaxZ <= 1.0f && viewport->MinZ <= viewport->MaxZ)) {
    return D3DERR_INVALIDCALL;
  }
  // With no own target bound, only the depth range is checked.
  if (const Surface* target = OwnSurface(renderTarget_.Get())) {
    // 64-bit sums keep X + Width from wrapping. Without them, X 0xFFFFFFF0 with Width 0x20 would
    // wrap to 0x10 and pass.
    const uint64_t right = uint64_t{viewport->X} + viewport->Width;
    const uint64_t bottom = uint64_t{viewport->Y} + viewport->Height;
    if (right > target->Layout().width || bottom > target->Layout().height) {
      return D3DERR_INVALIDCALL;
    }
  }
  state_.viewport = *viewport;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  *viewport = state_.viewport;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* material) {
  if (material == nullptr) return D3DERR_INVALIDCALL;
  state_.material = *material;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* material) {
  if (material == nullptr) return D3DERR_INVALIDCALL;
  *material = state_.material;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* light) {
  // Only the point, spot and directional light types are accepted.
  if (light == nullptr || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) {
    return D3DERR_INVALIDCALL;
  }
  const D3DVECTOR& d = light->Direction;
  // Spot and directional lights need a non-zero direction; a point light's direction is not
  // checked.
  if (light->Type != D3DLIGHT_POINT && d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) {
    return D3DERR_INVALIDCALL;
  }
  // A new index starts disabled. An existing index keeps its enabled flag and only its light is
  // replaced.
  auto [slot, added] = state_.lights.try_emplace(index, LightSlot{*light, false});
  if (!added) slot->second.light = *light;
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light) {
  const auto found = state_.lights.find(index);
  if (light == nullptr || found == state_.lights.end()) return D3DERR_INVALIDCALL;
  *light = found->second.light;
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  // Enabling or disabling an index never set before creates it with the default light.
  auto [slot, added] = state_.lights.try_emplace(index, LightSlot{DefaultLight(), false});
  slot->second.enabled = enable != 0;
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enabled) {
  const auto found = state_.lights.find(index);
  if (enabled == nullptr || found == state_.lights.end()) return D3DERR_INVALIDCALL;
  *enabled = found->second.enabled ? 1 : 0;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // Only the index is checked. The value is stored as given, with no per-state checks.
  if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  state_.renderStates[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (value == nullptr || state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  *value = state_.renderStates[state];
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  return HandOut(textures_[stage].Get(), texture);
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  if (stage >= kMaxTextureStages) return D3DERR_INVALIDCALL;
  if (texture != nullptr) {
    // Only flat and cube textures of this device are accepted. Any other base texture has no owner
    // here and is refused.
    const auto* flat = dynamic_cast<Texture*>(texture);
    const auto* cube = dynamic_cast<CubeTexture*>(texture);
    const Device* owner = flat != nullptr   ? flat->OwnerDevice()
                          : cube != nullptr ? cube->OwnerDevice()
                                            : nullptr;
    if (owner != this) return D3DERR_INVALIDCALL;
  }
  textures_[stage].Set(texture, true);
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  // Both the stage and the state type are bounds-checked before the array is read.
  if (value == nullptr || stage >= kMaxTextureStages || type >= kTextureStageStateCount) {
    return D3DERR_INVALIDCALL;
  }
  *value = state_.stageStates[stage][type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= kMaxTextureStages || type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
  state_.stageStates[stage][type] = value;
  return D3D_OK;
}

// ---- Vertex shaders
// -------------------------------------------------------------------------------

const VertexShader* Device::FindShader(DWORD handle) const {
  const auto found = shaders_.find(handle);
  return found == shaders_.end() ? nullptr : found->second.get();
}

UINT Device::ConstantCount() const {
  // The register count shaders get: the caps value, kept between the software minimum and the
  // upper bound.
  return std::clamp<UINT>(Config().caps.MaxVertexShaderConst, kSoftwareShaderConstants,
                          kMaxShaderConstants);
}

HRESULT Device::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                                   DWORD usage) {
  // The only usage flag allowed is software processing.
  if (declaration == nullptr || function == nullptr || handle == nullptr ||
      (usage & ~D3DUSAGE_SOFTWAREPROCESSING) != 0) {
    return D3DERR_INVALIDCALL;
  }
  // A shader runs in software when its own usage asks for it or the device was created for
  // software vertex processing.
  const bool software = (usage & D3DUSAGE_SOFTWAREPROCESSING) != 0 ||
                        (creation_.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
  // Hardware shaders need caps reporting at least version 1.1.
  if (!software && (Config().caps.VertexShaderVersion & kShaderVersionBits) <
                       (vs::kVersion11 & kShaderVersionBits)) {
    return D3DERR_INVALIDCALL;
  }
  vs::Program program;
  // Decode reads at most kMaxTokens tokens from each stream and checks register use against
  // ConstantCount.
  if (const HRESULT bad = vs::Decode({declaration, vs::kMaxTokens}, {function, vs::kMaxTokens},
                                     ConstantCount(), &program);
      FAILED(bad)) {
    return bad;
  }
  while (shaders_.count(nextShaderHandle_) != 0) nextShaderHandle_ += 2;
  return Allocating([&] {
    shaders_[nextShaderHandle_] =
        std::make_unique<VertexShader>(VertexShader{std::move(program), {}});
    *handle = nextShaderHandle_;
    nextShaderHandle_ += 2;  // stays odd: bit 0 marks a shader handle
  });
}

HRESULT Device::DeleteVertexShader(DWORD handle) {
  // Deleting the current shader leaves its handle in state_. Later draws then fail in PrepareDraw
  // because FindShader finds nothing.
  return shaders_.erase(handle) == 1 ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) {
  // 64-bit so reg + count cannot wrap. Each register is one Vec4. For example, with 96 registers,
  // reg 90 with count 6 passes but count 7 is refused.
  if (data == nullptr || uint64_t{reg} + count > shaderConstants_.size()) {
    return D3DERR_INVALIDCALL;
  }
  std::memcpy(shaderConstants_.data() + reg, data, sizeof(vs::Vec4) * count);
  return D3D_OK;
}

HRESULT Device::GetVertexShaderConstant(DWORD reg, void* data, DWORD count) {
  if (data == nullptr || uint64_t{reg} + count > shaderConstants_.size()) {
    return D3DERR_INVALIDCALL;
  }
  std::memcpy(data, shaderConstants_.data() + reg, sizeof(vs::Vec4) * count);
  return D3D_OK;
}

// ---- Drawing
// --------------------------------------------------------------------------------------

HRESULT Device::SetVertexShader(DWORD handle) {
  // Only shader handles are looked up here. A flexible vertex format is stored unchecked, and
  // PrepareDraw refuses one whose vertex size is 0.
  if (IsShaderHandle(handle)) {
    const VertexShader* shader = FindShader(handle);
    if (shader == nullptr) return D3DERR_INVALIDCALL;
    // Constants declared with the shader overwrite those registers each time it is set.
    for (const vs::DeclaredConstant& constant : shader->program.constants) {
      shaderConstants_[constant.index] = constant.value;
    }
  }
  state_.vertexShader = handle;
  return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* handle) {
  if (handle == nullptr) return D3DERR_INVALIDCALL;
  *handle = state_.vertexShader;
  return D3D_OK;
}

HRESULT Device::SetPixelShader(DWORD handle) {
  // Pixel shader handles are stored without any check.
  state_.pixelShader = handle;
  return D3D_OK;
}

HRESULT Device::GetPixelShader(DWORD* handle) {
  if (handle == nullptr) return D3DERR_INVALIDCALL;
  *handle = state_.pixelShader;
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  // Setting a stream is bounded by both kMaxStreams and the caps' stream count, while
  // GetStreamSource checks only kMaxStreams.
  if (stream >= std::min<UINT>(kMaxStreams, Config().caps.MaxStreams)) return D3DERR_INVALIDCALL;
  if (buffer != nullptr) {
    const auto* own = dynamic_cast<VertexBuffer*>(buffer);
    if (own == nullptr || own->OwnerDevice() != this) return D3DERR_INVALIDCALL;
  }
  streams_[stream].Set(buffer, true);
  // The stride is stored even when the buffer is null.
  streamStrides_[stream] = stride;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
  if (stream >= kMaxStreams || stride == nullptr) return D3DERR_INVALIDCALL;
  *stride = streamStrides_[stream];
  return HandOut(streams_[stream].Get(), buffer);
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  if (buffer != nullptr) {
    const auto* own = dynamic_cast<IndexBuffer*>(buffer);
    if (own == nullptr || own->OwnerDevice() != this) return D3DERR_INVALIDCALL;
  }
  indices_.Set(buffer, true);
  baseVertexIndex_ = baseVertexIndex;
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) {
  if (baseVertexIndex == nullptr) return D3DERR_INVALIDCALL;
  *baseVertexIndex = baseVertexIndex_;
  return HandOut(indices_.Get(), buffer);
}

HRESULT Device::PrepareDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, DrawSubmission* draw,
                            std::array<UINT, kMaxStreams>* needs) const {
  // Every draw needs an open scene, a valid topology, and a primitive count from 1 up to the caps'
  // limit.
  if (!inScene_ || !IsValidPrimitive(type) || primitiveCount == 0 ||
      primitiveCount > Config().caps.MaxPrimitiveCount) {
    return D3DERR_INVALIDCALL;
  }
  draw->primitive = type;
  draw->primitiveCount = primitiveCount;
  // The number of vertices the primitives use; in Direct3D, two listed triangles use 6 and a strip
  // of two uses 4. Indexed draws later treat this as the index count.
  draw->vertexCount = PrimitiveVertexCount(type, primitiveCount);
  needs->fill(0);
  // Shader draws take their per-stream element sizes from the decoded program, and the tweening
  // check below does not apply to them.
  if (IsShaderHandle(state_.vertexShader)) {
    draw->shader = FindShader(state_.vertexShader);
    if (draw->shader == nullptr) return D3DERR_INVALIDCALL;
    draw->constants = &shaderConstants_;
    *needs = draw->shader->program.streamBytes;
    return D3D_OK;
  }
  // Tweening moves between two positions, and a flexible vertex format holds only one.
  if (state_.renderStates[D3DRS_VERTEXBLEND] == D3DVBF_TWEENING) return D3DERR_INVALIDCALL;
  (*needs)[0] = FvfVertexSize(state_.vertexShader);
  return (*needs)[0] == 0 ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT Device::BindStreams(const std::array<UINT, kMaxStreams>& needs,
                            DrawSubmission* draw) const {
  // Index of the first vertex read, counted from the start of the buffer.
  const uint64_t first = uint64_t{draw->baseVertex} + draw->firstVertex;
  for (UINT stream = 0; stream < kMaxStreams; ++stream) {
    if (needs[stream] == 0) continue;
    const auto* buffer = dynamic_cast<VertexBuffer*>(streams_[stream].Get());
    const UINT stride = streamStrides_[stream];
    // Every stream the draw needs must be bound, unlocked, strided at least as wide as its
    // element, and long enough. For example, first 10, stride 32 and 6 vertices need a buffer of
    // at least 512 bytes.
    if (buffer == nullptr || buffer->IsLocked() || stride < needs[stream] ||
        !Fits(first * stride, draw->vertexCount, stride, buffer->Bytes().size())) {
      return D3DERR_INVALIDCALL;
    }
    draw->streams[stream] = {buffer, nullptr, stride};
  }
  return D3D_OK;
}

HRESULT Device::UserStream(const std::array<UINT, kMaxStreams>& needs, const void* vertexData,
                           UINT stride, DrawSubmission* draw) {
  // Drawing from a user pointer can feed only stream 0, so a shader that reads other streams is
  // refused.
  const bool otherStreams =
      std::any_of(needs.begin() + 1, needs.end(), [](UINT need) { return need != 0; });
  if (vertexData == nullptr || otherStreams || stride < needs[0]) return D3DERR_INVALIDCALL;
  draw->streams[0] = {nullptr, static_cast<const BYTE*>(vertexData), stride};
  return D3D_OK;
}

DrawRecord Device::StartRecord(DrawCall call, const DrawSubmission& draw) const {
  DrawRecord record{};
  record.call = call;
  record.primitive = draw.primitive;
  record.primitiveCount = draw.primitiveCount;
  record.fvf = state_.vertexShader;
  record.stride = draw.streams[0].stride;
  record.vertexCount = draw.vertexCount;
  for (UINT stage = 0; stage < kMaxTextureStages; ++stage) {
    record.textures[stage] = textures_[stage].Get();
  }
  record.renderTarget = renderTarget_.Get();
  record.state = state_;
  // The digest sits beside the full copy of the state.
  record.stateDigest = Digest(state_);
  const std::array<vs::StreamView, kMaxStreams> views = ViewsOf(draw);
  // Copies the drawn vertex range of stream 0, counting from the base vertex already folded into
  // the view.
  if (views[0].data != nullptr) {
    const size_t stride = views[0].stride;
    record.vertices =
        CopyBytes(views[0].data + draw.firstVertex * stride, draw.vertexCount * stride);
  }
  if (draw.shader != nullptr) {
    const vs::Program& program = draw.shader->program;
    // Shader draws also record each vertex as the shader outputs it for the current constants.
    record.shaded.reserve(draw.vertexCount);
    for (UINT v = draw.firstVertex; v < draw.firstVertex + draw.vertexCount; ++v) {
      record.shaded.push_back(
          vs::Execute(program, vs::FetchInputs(program, views, v), shaderConstants_));
    }
  }
  return record;
}

void Device::Keep(DrawRecord record) { draws_.push_back(std::move(record)); }

void Device::SetStatistics(bool on) {
  // Turning statistics on or off drops every pass and discards the renderer's pending counts.
  // Turning them on opens a "frame" pass.
  statistics_ = on;
  passes_.clear();
  pass_ = 0;
  if (renderer_) renderer_->TakeShadedCounts();
  if (on) BeginPass("frame");
}

void Device::BeginPass(const std::string& name) {
  if (!statistics_) return;
  // A name seen before reuses its pass, so counts under one name add up. A new name is appended,
  // and its index is the old end.
  const auto found = std::ranges::find(passes_, name, &PassStatistics::name);
  pass_ = static_cast<size_t>(found - passes_.begin());
  if (found == passes_.end()) passes_.push_back({name});
  // The renderer counts shading under the same pass index.
  if (renderer_) renderer_->CountShading(static_cast<int>(pass_));
}

std::vector<PassStatistics> Device::TakeStatistics() {
  if (!statistics_) return {};
  if (renderer_) {
    const std::vector<Renderer::ShadedCounts> counts = renderer_->TakeShadedCounts();
    // Renderer counts are indexed by pass and added to the matching pass. Any count with no
    // matching pass is dropped.
    for (size_t k = 0; k < counts.size() && k < passes_.size(); ++k) {
      passes_[k].fragments += counts[k].fragments;
      passes_[k].shadedVertices += counts[k].vertices;
    }
  }
  std::vector<PassStatistics> taken = std::move(passes_);
  // Counting goes on in the pass that was counting, now first of the next take.
  passes_ = {{taken[pass_].name}};
  pass_ = 0;
  if (renderer_) renderer_->CountShading(0);
  // Passes with no draws and no fragments are left out of the result, but only after the current
  // pass is carried over.
  std::erase_if(taken,
                [](const PassStatistics& pass) { return pass.draws == 0 && pass.fragments == 0; });
  return taken;
}

HRESULT Device::Render(DrawSubmission draw) {
  // A culled draw is neither counted nor rendered. The draw methods record before calling here, so
  // it is still recorded.
  if (OutsideTheView(draw, state_)) return D3D_OK;
  if (statistics_) {
    ++passes_[pass_].draws;
    // Counts the vertices the primitives use, not draw.vertexCount, which indexed draws replace
    // with their vertex range.
    passes_[pass_].vertices += PrimitiveVertexCount(draw.primitive, draw.primitiveCount);
  }
  if (!renderer_) return D3D_OK;
  // The renderer gets a pointer to the device's live state, not a copy.
  draw.state = &state_;
  for (UINT stage = 0; stage < kMaxTextureStages; ++stage) {
    draw.textures[stage] = textures_[stage].Get();
  }
  draw.target = OwnSurface(renderTarget_.Get());
  draw.depth = OwnSurface(depthStencil_.Get());
  return renderer_->Draw(draw);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  DrawSubmission draw;
  std::array<UINT, kMaxStreams> needs{};
  if (const HRESULT invalid = PrepareDraw(type, primitiveCount, &draw, &needs); FAILED(invalid)) {
    return invalid;
  }
  draw.firstVertex = startVertex;
  if (const HRESULT invalid = BindStreams(needs, &draw); FAILED(invalid)) return invalid;
  if (recording_) {
    DrawRecord record = StartRecord(DrawCall::Primitive, draw);
    record.startVertex = startVertex;
    record.streamSource = streams_[0].Get();
    Keep(std::move(record));
  }
  return Render(draw);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                     UINT startIndex, UINT primitiveCount) {
  DrawSubmission draw;
  std::array<UINT, kMaxStreams> needs{};
  if (const HRESULT invalid = PrepareDraw(type, primitiveCount, &draw, &needs); FAILED(invalid)) {
    return invalid;
  }
  const auto* indices = dynamic_cast<IndexBuffer*>(indices_.Get());
  // Indexed draws need an unlocked index buffer bound and a non-zero vertex range.
  if (indices == nullptr || indices->IsLocked() || vertexCount == 0) return D3DERR_INVALIDCALL;
  const UINT indexSize = IndexSize(indices->Format());
  // PrepareDraw's count is the number of indices read. vertexCount is then replaced with the range
  // of vertices those indices may reach.
  const UINT indexCount = draw.vertexCount;
  draw.baseVertex = baseVertexIndex_;
  // BindStreams checks the range starting minIndex vertices past the base vertex, for vertexCount
  // vertices, in every stream needed.
  draw.firstVertex = minIndex;
  draw.vertexCount = vertexCount;
  draw.indexSize = indexSize;
  draw.indexBuffer = indices;
  draw.startIndex = startIndex;
  if (const HRESULT invalid = BindStreams(needs, &draw); FAILED(invalid)) return invalid;
  const std::vector<BYTE>& indexBytes = indices->Bytes();
  // For example, startIndex 3 with 16-bit indices and 6 indices reads bytes 6 to 18 of the index
  // buffer.
  if (!Fits(uint64_t{startIndex} * indexSize, indexCount, indexSize, indexBytes.size())) {
    return D3DERR_INVALIDCALL;
  }
  // Each index read must fall inside the declared range, or the draw is refused before anything is
  // recorded or rendered.
  if (!indices->Span(startIndex, indexCount).Within(minIndex, vertexCount)) {
    return D3DERR_INVALIDCALL;
  }
  if (recording_) {
    DrawRecord record = StartRecord(DrawCall::IndexedPrimitive, draw);
    record.minIndex = minIndex;
    record.startIndex = startIndex;
    record.baseVertexIndex = baseVertexIndex_;
    record.indexFormat = indices->Format();
    record.streamSource = streams_[0].Get();
    record.indexBuffer = indices_.Get();
    record.indices = CopyBytes(indexBytes.data() + static_cast<size_t>(startIndex) * indexSize,
                               static_cast<size_t>(indexCount) * indexSize);
    Keep(std::move(record));
  }
  return Render(draw);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                UINT stride) {
  DrawSubmission draw;
  std::array<UINT, kMaxStreams> needs{};
  if (const HRESULT invalid = PrepareDraw(type, primitiveCount, &draw, &needs); FAILED(invalid)) {
    return invalid;
  }
  if (const HRESULT invalid = UserStream(needs, vertexData, stride, &draw); FAILED(invalid)) {
    return invalid;
  }
  // The user's vertices are copied into the record before rendering, since the caller's memory is
  // not kept.
  if (recording_) Keep(StartRecord(DrawCall::PrimitiveUP, draw));
  const HRESULT drawn = Render(draw);
  // After a draw from a user pointer, stream 0 is unbound and its stride zeroed, even when
  // rendering failed.
  streams_[0].Set(nullptr, false);
  streamStrides_[0] = 0;
  return drawn;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT vertexCount,
                                       UINT primitiveCount, const void* indexData,
                                       D3DFORMAT indexFormat, const void* vertexData, UINT stride) {
  DrawSubmission draw;
  std::array<UINT, kMaxStreams> needs{};
  if (const HRESULT invalid = PrepareDraw(type, primitiveCount, &draw, &needs); FAILED(invalid)) {
    return invalid;
  }
  if (const HRESULT invalid = UserStream(needs, vertexData, stride, &draw); FAILED(invalid)) {
    return invalid;
  }
  const UINT indexSize = IndexSize(indexFormat);
  if (indexData == nullptr || indexSize == 0 || vertexCount == 0) return D3DERR_INVALIDCALL;
  const UINT indexCount = draw.vertexCount;
  const auto* indices = static_cast<const BYTE*>(indexData);
  // Indices come straight from the caller's memory and must also stay within the declared vertex
  // range.
  if (!SpanOf(indices, indexSize, indexCount).Within(minVertexIndex, vertexCount)) {
    return D3DERR_INVALIDCALL;
  }
  draw.firstVertex = minVertexIndex;
  draw.vertexCount = vertexCount;
  draw.indexSize = indexSize;
  draw.indexData = indices;
  if (recording_) {
    DrawRecord record = StartRecord(DrawCall::IndexedPrimitiveUP, draw);
    record.minIndex = minVertexIndex;
    record.indexFormat = indexFormat;
    record.indices = CopyBytes(indices, static_cast<size_t>(indexCount) * indexSize);
    Keep(std::move(record));
  }
  const HRESULT drawn = Render(draw);
  streams_[0].Set(nullptr, false);
  streamStrides_[0] = 0;
  // The indexed user-pointer draw also unbinds the index buffer and zeroes the base vertex index.
  indices_.Set(nullptr, false);
  baseVertexIndex_ = 0;
  return drawn;
}

}  // namespace d3d::core
