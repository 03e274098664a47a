# Sourced by the build scripts: when ccache is installed, builds go through it, and
# $compiler_launcher holds the CMake arguments that say so (empty otherwise). Objects are shared
# between build folders, checkouts in other places and machine roots with the same compiler:
# paths below the checkout are hashed relative to it, the compiler by its contents.
#   REELSMITH_CACHE  a folder for the cache (CI keeps one outside its fresh checkouts); without
#                    it ccache's own default is used
compiler_launcher=""
if command -v ccache >/dev/null 2>&1; then
  compiler_launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  CCACHE_BASEDIR=$(pwd)
  CCACHE_NOHASHDIR=1
  CCACHE_COMPILERCHECK=content
  export CCACHE_BASEDIR CCACHE_NOHASHDIR CCACHE_COMPILERCHECK
  if [ -n "${REELSMITH_CACHE:-}" ]; then
    CCACHE_DIR=$REELSMITH_CACHE/ccache
    export CCACHE_DIR
  fi
fi
