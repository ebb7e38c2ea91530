/* vterm_dump COLUMNS ROWS RECORDING OFFSET CAPTURE: libvterm's screen after the first OFFSET
 * bytes of RECORDING (UTF-8), written to CAPTURE as `tmux capture-pane -p -e` writes a
 * screen (each row's text with SGR where the pen changes, a row's blank end left out),
 * and its cursor printed as "column,row": the second emulator the screen is compared with,
 * for what tmux does otherwise than xterm. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vterm.h>

static void colour(FILE* out, const VTermColor* c, int base) {
    if ((base == 38 && VTERM_COLOR_IS_DEFAULT_FG(c)) || (base == 48 && VTERM_COLOR_IS_DEFAULT_BG(c)))
        fprintf(out, ";%d", base + 1);
    else if (VTERM_COLOR_IS_INDEXED(c))
        fprintf(out, ";%d;5;%d", base, c->indexed.idx);
    else
        fprintf(out, ";%d;2;%d;%d;%d", base, c->rgb.red, c->rgb.green, c->rgb.blue);
}

static void utf8(FILE* out, uint32_t c) {
    if (c < 0x80) fputc((int)c, out);
    else if (c < 0x800) fputc(0xC0 | (c >> 6), out), fputc(0x80 | (c & 0x3F), out);
    else if (c < 0x10000) fputc(0xE0 | (c >> 12), out), fputc(0x80 | ((c >> 6) & 0x3F), out), fputc(0x80 | (c & 0x3F), out);
    else
        fputc(0xF0 | (c >> 18), out), fputc(0x80 | ((c >> 12) & 0x3F), out), fputc(0x80 | ((c >> 6) & 0x3F), out),
            fputc(0x80 | (c & 0x3F), out);
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: vterm_dump COLUMNS ROWS RECORDING OFFSET CAPTURE\n");
        return 2;
    }
    const int columns = atoi(argv[1]), rows = atoi(argv[2]);
    FILE* in = fopen(argv[3], "rb");
    if (!in) return 1;
    long offset = atol(argv[4]);
    char* bytes = malloc((size_t)offset + 1);
    const size_t n = fread(bytes, 1, (size_t)offset, in);
    fclose(in);
    VTerm* vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, bytes, n);
    FILE* out = fopen(argv[5], "wb");
    for (int r = 0; r < rows; ++r) {
        int end = columns;  /* the row's blank end left out */
        for (; end > 0; --end) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, (VTermPos){r, end - 1}, &cell);
            if (cell.chars[0] != 0 && cell.chars[0] != ' ') break;
        }
        for (int c = 0; c < end; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, (VTermPos){r, c}, &cell);
            if (cell.width == 0 || (c > 0 && cell.chars[0] == (uint32_t)-1)) continue;
            fprintf(out, "\x1b[0");
            if (cell.attrs.bold) fprintf(out, ";1");
            if (cell.attrs.italic) fprintf(out, ";3");
            if (cell.attrs.underline) fprintf(out, ";4");
            if (cell.attrs.blink) fprintf(out, ";5");
            if (cell.attrs.reverse) fprintf(out, ";7");
            if (cell.attrs.strike) fprintf(out, ";9");
            colour(out, &cell.fg, 38);
            colour(out, &cell.bg, 48);
            fputc('m', out);
            if (cell.chars[0] == 0) fputc(' ', out);
            for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k]; ++k) utf8(out, cell.chars[k]);
            if (cell.width == 2) ++c;
        }
        fprintf(out, "\x1b[0m\n");
    }
    fclose(out);
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
    printf("%d,%d\n", cursor.col, cursor.row);
    vterm_free(vt);
    free(bytes);
    return 0;
}
