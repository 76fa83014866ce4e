/*
 * Supplies the command-line help as one constant string, with no state and no formatting step. The
 * text describes behaviour that is implemented elsewhere and nothing ties the two together at
 * compile time, so a change to a switch, a limit or a file format has to be made here by hand as
 * well. The limit of ten menu programs on keys 1-9 and 0, for example, is also built into the
 * NoDOS menu reader and its check.
 */
#include "app/usage.h"

namespace atr {

const char* usageText() {
    // Printed as one block, exactly as users and scripts know it; the switches beyond those
    // come only after the last example line, under a heading of their own.
    return R"USAGE(VORKA Command Line
Atari 8-bit ATR disk image tool
version 1.0.11.53

usage:
  VORKA.EXE ATRname [-w=WCXpath] [-s] [cmd..] [filename..]
  ATRname as name[.atr]
  -w path to VORKA.wcx file (default path is the same directory),
     the setup (vorka.ini) is shared with the plugin in that directory
  -s setup plugin is open
  cmd:
  -l listing all
  -e extract filename
  -E extract delete filename {*1}
  -a add filename
  -d delete filename
  -u undelete filename {*1}
  extended cmd:
  -L listing all including deleted files
  -i disk information
  -r[=N] filename    set autorun: MyDOS and FreeDOS .AR0-.AR9, WolfDOS .WR0-.WR9
                     (N = order 0-9, default the next free one)
  -m oldname newname rename file
  -k dirname         make directory (MyDOS, SpartaDOS)
  -p=dir             directory inside ATR for the following commands
  -o=dir             output PC directory for extracting
  -c=template        create a new ATR from a DOS template (-c=? lists them)
  -n[=drives[,bufs]] set drives (digits, e.g. 12) and sector buffers (1-9) in the DOS boot
                     sectors to lower MEMLO (DOS 1/2.x, OS/A+, DOS XL, MyDOS...);
                     without a value shows the current setting (also Free DOS, read only);
                     VORKA.EXE dir -n lists MEMLO of all disks in a directory
  -x xexfile         create a NoDOS disk: just the XEX program and a small loader
                     (while loading it needs 2-4 pages the program does not use, and the
                     stack page), no DOS; -x=item,item chooses: PAGE (hex, the page of the
                     loader), noload (no "Loading" text, spinner and progress bar),
                     noflash (no border flicker), quiet (neither), sd / ed (720 / 1040
                     sectors), big (more sectors when ED is too small), sectors=N
                     (3-65535; not 720 / 1040: for SIO2PC, SDrive, FujiNet, emulators),
                     pack (ZX02), hs (high-speed
                     SIO when the drive has it, else the normal one), screen=FILE (a
                     picture of 40 x 24 characters while loading: 960 bytes ATASCII or
                     a text; the spinner turns at its first |, the progress bar fills
                     its first [   ])
  -x a.xex b.xex [menu.txt]  NoDOS disk with a menu: up to 10 programs, keys 1-9 and 0;
                     menu.txt: intro text, then a line --- and a title for each program;
                     -x=intro a.xex b.xex ...: a.xex is an intro, it runs before the menu
                     (it has to return with RTS or JMP (DOSVEC))
  -raw=file@sector   write the file to the disk as it is, from the sector on
{*1} setup plugin: on display deleted files (hidden)
Hit: filenames are case insensitive, wildcards * and ? are allowed,
     subdirectories as DIR\NAME.EXT (or DIR>NAME.EXT)

example:
VORKA.EXE graf.atr -s -e LALA.HIP       open setup & extract one file from graf.atr
VORKA.EXE mix -w=C:\tools\vorka.wcx -l  plugin in path & listing files from mix.atr
VORKA.EXE se.atr -a F1.H F2.H F3.H      adding three files to se.atr
VORKA.EXE ule -d KIJ.OBX -a KIJ.OBX     delete & add the same file to ule.atr
VORKA.EXE tools.atr -a DOS.SYS          add file to tools.atr (initialization)
VORKA.EXE new.atr -c=mydos455 -a GAME.COM -r GAME.COM
                                        new MyDOS disk with an autorun game
VORKA.EXE game.atr -x game.xex          disk that boots game.xex without any DOS
VORKA.EXE games.atr -x=pack,ed a.xex b.xex c.xex menu.txt -raw=data.bin@900
                                        menu of 3 packed games and data from sector 900
VORKA.EXE new.atr -c=dos25 -n=12,3      new DOS 2.5 disk with D1,D2 and 3 buffers (MEMLO $1C6C)

extensions:
  -to=FILE[.atr]     write the image as a new ATR file (never over an existing file);
                     copy protection an ATR cannot hold (sectors with read errors,
                     missing sectors, duplicate sectors) is dropped with a warning
  -check             check the disk: one line per problem (sectors used twice, used but
                     owned by nothing, owned but marked free, broken chains, counts and
                     sizes, free counters against the map) and a summary; exit code 1
                     on problems; "note:" lines name what the disk's DOS may do its way
  -fix               rebuild the free map and its counters from what the files own,
                     correct counts a chain proves, print each repair and save; the
                     rest is reported and left
  -json              with -l, -L, -i and -check (alone it lists): standard output is one JSON
                     document per command, one line each; errors stay text on stderr
  image formats      ATR and XFD (raw sectors, saved back as XFD) are read and written;
                     ATX, PRO (copy-protected disks), DCM and CAS are read only: -to
                     converts them. The format is found by the contents, else by the
                     name .xfd; an XFD of 183936, 184320, 368256 or 368640 bytes has
                     256-byte sectors, any other size 128-byte sectors (92160: SD 720,
                     133120: ED 1040)
)USAGE";
}

}  // namespace atr
