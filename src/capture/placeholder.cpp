// The capture target needs one source until its records land.
namespace qs { int capturePlaceholder() { return 0; } }
