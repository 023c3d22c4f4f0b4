// What the window asks of SDL2 (video with a streaming texture, events, game controllers, audio),
// for bench/web/sdl_weight.sh, which weighs it built for WebAssembly. Not part of any program.
#include <SDL.h>
#include <emscripten.h>
static SDL_Texture* texture;
static SDL_Renderer* renderer;
static void frame(void)
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {}
    static Uint32 pixels[320 * 200];
    SDL_UpdateTexture(texture, NULL, pixels, 320 * 4);
    SDL_RenderCopy(renderer, texture, NULL, NULL);
    SDL_RenderPresent(renderer);
}
static void fill(void* u, Uint8* s, int n)
{
    (void)u;
    SDL_memset(s, 0, n);
}
int main(void)
{
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER);
    SDL_Window* w = SDL_CreateWindow("p", 0, 0, 640, 480, SDL_WINDOW_RESIZABLE);
    renderer = SDL_CreateRenderer(w, -1, 0);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                320, 200);
    SDL_AudioSpec want = {0};
    want.freq = 32000;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = fill;
    SDL_OpenAudio(&want, NULL);
    SDL_GameControllerOpen(0);
    emscripten_set_main_loop(frame, 0, 1);
    return 0;
}
