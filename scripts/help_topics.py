"""The words of the program's manual, read by scripts/make-help-pages.

DIALOGS: per dialog number, the group it belongs to, its text (paragraphs
split by blank lines) and, optionally, its title; "hidden" leaves out the
dialogs no user meets (the libraries' test templates).  CONTROL_TEXT: per
dialog, a sentence for a control.  SHOWN: per dialog whose code changes its
template when it opens, what the program shows instead: "hides", the
controls it hides for every caller in this program, and "texts", a
control's text from the string table (by string number).  GROUPS: the group pages.  MENU_TEXT:
the first paragraph of a menu's page.
"""

GROUPS = {
    'objects': {'page': 'group-objects.html', 'title': 'Objects and their properties',
                'text': '''Every object of a scene (3D text, extruded and lathe objects, imported
models, lights and cameras) has properties you can change: its name and
flags, its text and font, its surface, its bevel and, for lights, its
beam. Choose Object Info... or Light or Camera Settings... on the Object
menu, or double-click an object with Alt held down.''',
                'dialog_text': 'A dialog of the object properties.'},
    'libraries': {'page': 'group-libraries.html', 'title': 'Object libraries',
                  'text': '''The object libraries keep cameras, lights and props (ready-made
objects) as files in folders of your choice, so that you can use them
again in other scenes. Open them with Object Library... on the Object
menu.''',
                  'dialog_text': 'A dialog of the object libraries.'},
    'environment': {'page': 'group-environment.html', 'title': 'The scene environment',
                    'text': '''The environment is what surrounds the objects of a scene: the fog, the
ambient light, the backdrop picture behind everything and the sky that
reflecting surfaces mirror. Open it with Environment... on the Scene
menu.''',
                    'dialog_text': 'A page of the scene environment.'},
    'surfaces': {'page': 'group-surfaces.html', 'title': 'Surfaces',
                 'text': '''A surface gives an object its colour and the way light plays on it:
how much it diffuses, how bright and sharp its highlights are, how much it
reflects, how transparent it is, whether it glows and how metallic it
looks. Surfaces live in the scene and in surface libraries (files you can
share between scenes). Edit them with Surfaces Editor... on the Scene
menu, or pick one from the Surfaces palette.''',
                 'dialog_text': 'A dialog of the surfaces.'},
    'render': {'page': 'group-render.html', 'title': 'Rendering and movies',
               'text': '''Rendering makes the finished picture of a view, or a movie of the
animation frame by frame. The settings choose the quality (from wire
frame to ray tracing with shadows, reflections and transparency), the
picture size, the frames and the compressor of the movie.''',
               'dialog_text': 'A dialog of rendering and movies.'},
    'transform': {'page': 'group-transform.html', 'title': 'Numeric transform',
                  'text': '''Numeric Transform... on the Object menu places, turns and sizes the
selected object by numbers instead of with the mouse. Each page changes
one thing; the Limit boxes keep an axis from changing while you drag the
object in a view afterwards.''',
                  'dialog_text': 'A page of the numeric transform.'},
    'views': {'page': 'group-views.html', 'title': 'Views and cameras',
              'text': '''The scene is shown in views: the camera view and the front, top and
right views. Views... on the View menu sets where a view's eye is and
where it looks, and keeps bookmarks of eye positions.''',
              'dialog_text': 'A dialog of the views.'},
    'timeline': {'page': 'group-timeline.html', 'title': 'Animation and the time line',
                 'text': '''An animation is made of keys: at a key's time an object has the
position, turn, size or other setting the key holds, and between keys the
program moves it smoothly. The time line shows every object's keys
against time; Key Properties sets how a key eases in and out.''',
                 'dialog_text': 'A dialog of the time line.'},
    'workshop': {'page': 'group-workshop.html', 'title': 'The outline workshop',
                 'text': '''The outline workshop draws the outlines that extruded and lathe objects
are made from. It opens in a window of its own; its toolbox edits the
points of the outlines.''',
                 'dialog_text': 'A dialog of the outline workshop.'},
    'files': {'page': 'group-files.html', 'title': 'Files, import and options',
              'text': '''Scenes are saved as files of their own; DXF drawings can be imported as
objects. The preferences set how the program behaves.''',
              'dialog_text': 'A dialog about files and options.'},
    'colour': {'page': 'group-colour.html', 'title': 'Colours',
               'text': '''The colour dialog picks a colour by model (RGB, HSB, CMYK and the
others), from a palette or with the blend grid, and keeps custom colours
in a palette of your own.''',
               'dialog_text': 'A dialog of the colours.'},
    'common': {'page': 'group-common.html', 'title': 'Opening, saving and printing files',
               'text': '''The file and print dialogs of the system: choosing a file and its
folder, a printer and the pages to print.''',
               'dialog_text': 'One of the system\'s file, colour or print dialogs.'},
    'filters': {'page': 'group-filters.html', 'title': 'Picture import and export',
                'text': '''Pictures are read and written by the import and export filters: BMP,
Targa, JPEG and the others. Some formats ask for options: the picture's
size and resolution, a part of the picture, its colour depth.''',
                'dialog_text': 'A dialog of the picture import and export filters.'},
    'fonts': {'page': 'group-fonts.html', 'title': 'Fonts and font matching',
              'text': '''When a scene asks for a font this computer does not have, font matching
chooses the closest installed one. Aliases name one face by several
names; substitutions name the face to use in place of another.''',
              'dialog_text': 'A dialog of font matching.'},
    'print': {'page': 'group-print.html', 'title': 'Printing',
              'text': '''Print... on the File menu prints the current view. The print dialog
chooses the printer, the pages and the copies; the options set the
layout on the sheet, printer's marks, colour separations and the
PostScript output. With no printer set up, the program prints to a file.''',
              'dialog_text': 'A dialog of printing.'},
    'suite': {'page': 'group-suite.html', 'title': 'Toolbars, number boxes and other tools',
              'text': '''The tool bars can be shown, hidden and changed; the number boxes that
hold measures take units and have options of their own (right-click a
number box); About shows the program's version and the system it runs
on.''',
              'dialog_text': 'A dialog of the program\'s tools.'},
}

HIDDEN = {'group': 'suite', 'hidden': True}

DIALOGS = {
    # Objects.
    220: {'group': 'objects', 'text': '''Object Properties shows the properties of an object on pages: Name,
Text, Surface, Bevel and, for lights, Light. The list at the top chooses
the object. Apply puts the changes of every page into the scene and keeps
the dialog open; OK does the same and closes it.

For New Text... on the Object menu the dialog opens on the Text page of
the new text object.'''},
    158: {'group': 'objects', 'text': '''The Name page names the object, shows its type and its parent (the
object it is grouped under) and sets three flags.'''},
    177: {'group': 'objects', 'text': '''The Text page holds the letters of a 3D text object, at most 31
characters, their font and their depth. Font... opens the font dialog; the
depth is how far the letters are extruded from front to back, in the units
of the scene (the letters' height follows the font).'''},
    223: {'group': 'objects', 'text': '''The Surface page gives the object a surface from the scene or from a
surface library file. The preview shows the surface on a ball, in the
scene's environment when Scene environment is checked.'''},
    168: {'group': 'objects', 'text': '''The Bevel page shapes the edges of a text or extruded object: the kind
of bevel, its depth and height, and whether both the front and the back
are bevelled. The drawing shows the profile of the edge.'''},
    235: {'group': 'objects', 'text': '''The Light page sets a light's beam: a point light shines all round, a
spot light in a cone. The intensity and the colour set its brightness and
tint; the cone and edge sliders set the spot's width and how soft its
edge is; Cast shadows lets the light throw shadows when rendering.'''},
    189: {'group': 'objects', 'title': 'Choose Object', 'text': '''Choose Object picks one object of the scene, or a camera or light,
for the command that asked (for example Align to Object...). Choose the
kind under Source, then the object in the list.'''},
    # Libraries.
    134: {'group': 'libraries', 'text': '''Object Libraries shows the camera, light and prop libraries on three
pages. Add to Library... stores an object of the scene in the library of
the page shown.'''},
    151: {'group': 'libraries', 'text': '''The Cameras page lists the cameras stored in the chosen folder. Apply
gives the scene's camera the chosen one; Preview shows it; Folder...
chooses the folder the library lives in; Add... stores a camera of the
scene.'''},
    105: {'group': 'libraries', 'text': '''The Lights page lists the lights stored in the chosen folder. Apply
puts the chosen light into the scene; Preview shows it; Folder...
chooses the folder; Add... stores a light of the scene.'''},
    107: {'group': 'libraries', 'text': '''The Props page lists the props (ready-made objects) stored in the
chosen folder. Apply puts the chosen prop into the scene; Preview shows
it; Folder... chooses the folder; Add... stores an object of the scene.'''},
    242: {'group': 'libraries', 'text': '''Add Camera to Library stores a camera of the scene as a file of the
library. Choose the camera, give the file a name and choose whether the
item keeps a picture of what the camera sees: the placeholder picture
only, one frame, or every frame of the animation as a movie.'''},
    176: {'group': 'libraries', 'text': '''Add Light to Library stores a light of the scene as a file of the
library, with a placeholder picture, one frame or a movie of it.'''},
    178: {'group': 'libraries', 'text': '''Add Prop to Library stores an object of the scene as a prop file of
the library, with a placeholder picture, one frame or a movie of it.'''},
    500: {'group': 'libraries', 'title': 'Select Folder for Files', 'text': '''Select Folder for Files chooses a folder: move through the folders and
file systems and press OK in the folder you want. The file list only shows what
the folder holds.'''},
    # Environment.
    133: {'group': 'environment', 'text': '''The Environment dialog holds the Environment, Backdrop and Sky pages.
Apply puts the changes into the scene and keeps the dialog open.'''},
    152: {'group': 'environment', 'text': '''The Environment page sets the fog (none, or how thick it is), the fog's
colour and the ambient light, the light that reaches every surface. The
preview shows a ball in this environment; click a colour to change it.'''},
    154: {'group': 'environment', 'text': '''The Backdrop page chooses the picture or movie drawn behind the scene.
The list shows the pictures of the chosen folder; Preview shows the
chosen one; Folder... chooses another folder.'''},
    155: {'group': 'environment', 'text': '''The Sky page chooses the picture that reflecting surfaces mirror
(the reflection picture). The list shows the pictures of the chosen
folder; Folder... chooses another folder.'''},
    # Files and options.
    215: {'group': 'files', 'title': 'Options', 'text': '''Options holds the pages of the program's preferences or of the
workshop's settings; OK keeps the changes, Cancel drops them.'''},
    101: {'group': 'files', 'text': '''The Preferences page sets how the views and tools behave: the icons and
title bars of the views, whether a tool stays chosen after one use or
the arrow comes back, whether the tool windows open where you left them, and whether new
views dither their colours. Undo levels is how many steps Undo can take
back; the copy offsets are how far Duplicate moves its copy.'''},
    174: {'group': 'files', 'text': '''DXF Import Options sets how a DXF drawing becomes objects: fitted into
the view or at its own size, one object per layer of the drawing, all of
them under one parent, and how the faces are smoothed: shared edges,
none, all, or edges up to the angle given.'''},
    292: {'group': 'files', 'text': '''Importing is shown while a DXF file is read. Cancel stops the import.'''},
    233: {'group': 'files', 'title': 'Saving a scene', 'text': '''Below the file name of Save As, Render chooses what the file keeps of
the scene's movie: the movie as it is, or rendered again.'''},
    288: {'group': 'files', 'text': '''Save Options asks what happens to the scene's movie when the scene is
saved: keep the movie already made, render only the placeholder picture,
or render every frame of the range.'''},
    227: {'group': 'surfaces', 'text': '''File Name names a new surface library file. Type the name and press
OK.'''},
    # Surfaces.
    222: {'group': 'surfaces', 'text': '''The Surfaces editor changes the surfaces of the scene and of the
surface libraries. Choose the source (the scene or a library) and a
surface; change its name, colour and the seven sliders; the preview shows
the result. Apply keeps the change, Revert goes back to the surface as it
was.

New, Duplicate and Delete make, copy and remove surfaces; New Library...
and Delete Library make and remove library files; Copy To... copies the
chosen surfaces into the scene or another library.'''},
    229: {'group': 'surfaces', 'text': '''Copy Surfaces To chooses where the chosen surfaces are copied: the
scene or one of the library files.'''},
    232: {'group': 'surfaces', 'title': 'The Surfaces palette', 'text': '''The Surfaces palette shows the surfaces of the scene or of a library
as swatches. Click a swatch and Apply (or press Enter) to give it to the
selected object. Library... opens the Surfaces editor.'''},
    # Rendering.
    262: {'group': 'render', 'text': '''Render and Movie Settings sets how pictures and movies are rendered, on
three pages: quality and size, the frames, and the movie's compressor.'''},
    217: {'group': 'render', 'title': 'Render quality and size', 'text': '''The quality page chooses how finely pictures are rendered, whether ray
tracing adds shadows, reflections and transparency (each to the depth
given), whether edges are drawn and smoothed (antialiased), whether
hidden objects are rendered, the colours of the picture and its size. Use
view size takes the size of the view.'''},
    239: {'group': 'render', 'title': 'Frames', 'text': '''The frames page sets the frames per second of the movie, its playback
speed and which frames are rendered: the whole animation, the scene's
range or the frames from and to the numbers given.'''},
    264: {'group': 'render', 'title': 'Compressor', 'text': '''The compressor page chooses what the movie of a render holds and, with
Compressor..., how its frames are compressed.'''},
    195: {'group': 'render', 'text': '''Movie Options sets the movie that Render Movie makes: its size, quality,
colours, whether it has an alpha channel, is antialiased and shows hidden
objects, the frames it covers and its frames per second.'''},
    234: {'group': 'render', 'title': 'Render Movie', 'text': '''Below the file name of Render Movie..., Options... opens the movie's
options.'''},
    238: {'group': 'render', 'text': '''Rendering shows how far a render has come. Press Esc to stop it.'''},
    # Transform.
    135: {'group': 'transform', 'title': 'Numeric Transform', 'text': '''Numeric Transform changes the selected object by numbers on four pages:
Scale, Rotation, Position and Centre. Apply puts the change into the
scene and keeps the dialog open.'''},
    147: {'group': 'transform', 'text': '''The Scale page sizes the object in percent per axis, or all axes at
once. Reset goes back to 100 percent.'''},
    144: {'group': 'transform', 'text': '''The Rotation page turns the object by whole degrees about each axis,
either by the amount given (Relative) or to the angle given (Absolute).
Reset takes the turn back to none.'''},
    148: {'group': 'transform', 'text': '''The Position page places the object at the coordinates given. Reset
takes it back to the origin.'''},
    188: {'group': 'transform', 'text': '''The Centre page moves the point the object turns and sizes about.
From object... takes the centre of another object; Reset puts it back in
the middle of the object.'''},
    145: {'group': 'transform', 'text': '''Centre From Object takes the centre of another object of the scene,
either that object's centre or its origin.'''},
    # Views.
    186: {'group': 'views', 'title': 'Views', 'text': '''Views sets the view chosen in the list at the top: where its eye is and
where it looks. Apply puts the change on the screen and keeps the dialog
open.'''},
    110: {'group': 'views', 'text': '''The View page gives the eye's position (X, Y, Z) and the camera's three
angles. Bookmarks keep positions you come back to: Add stores the one
shown, Delete removes the chosen one. Brightness in wireframe and Show
all change how the view is drawn; with Live update the view follows
every change at once.'''},
    # Time line.
    103: {'group': 'timeline', 'text': '''The Time Line shows each object's keys against time. The buttons zoom
in and out, snap keys to whole frames, render, play and stop the
animation; the list chooses how times are shown.'''},
    263: {'group': 'timeline', 'text': '''Key Properties shows the chosen key of the time line.'''},
    102: {'group': 'timeline', 'text': '''The Key page names the object, the kind of key and its time, and sets
how the motion eases out of the key before and into it after, and
whether it passes the key in a straight line or a smooth curve.'''},
    # Workshop.
    149: {'group': 'workshop', 'text': '''The Workshop page sets the outline workshop: whether rectangles and
ellipses are drawn out from their centre or from a corner, whether new
points are curve or corner points, snapping to the grid, showing the grid
and the rulers, the units of the rulers, the zoom and the number of sides
of the polygons and ellipses drawn.'''},
    142: {'group': 'workshop', 'title': 'The Points toolbox', 'text': '''The Points toolbox edits the points of the selected outline: add and
delete points, join two ends, break an outline at a point, and make
points curved or corners.'''},
    194: {'group': 'workshop', 'title': 'The workshop\'s closing bar', 'text': '''The bar at the bottom of the workshop ends the editing: OK puts the
outlines into the scene's object, Cancel leaves the object as it was.'''},
    261: {'group': 'views', 'title': 'The Tools rollup', 'text': '''The Tools rollup moves the view while you hold a button: up, down,
left and right, and rolls it left or right. The three buttons below show
the top, front and right views.'''},
    # Colours.
    14337: {'group': 'colour', 'text': '''The Colour dialog chooses a colour. Pick it in the colour area of the
model chosen, type its values, or take it from the palette; the new
colour is shown against the old one. The blend grid mixes four corner
colours. Colours you make can be added to the custom palette.'''},
    14336: {'group': 'colour', 'text': '''Halftone Screen sets how a spot colour is screened when it is printed:
the screen type, its frequency and its angle.'''},
    20480: {'group': 'colour', 'title': 'Colour grid', 'text': '''The colour grid drops down from a colour button: click a colour to
choose it, or More... for the Colour dialog.'''},
    20484: HIDDEN,
    # Common dialogs.
    1536: {'group': 'common', 'title': 'Open and Save', 'text': '''Choose a file: type its name or pick it in the list, move through the
folders and file systems, and choose the type of files shown.'''},
    1547: {'group': 'common', 'title': 'Open and Save (list view)', 'text': '''Choose a file: the folder at the top, its files and folders below,
then the file name and the type of files shown.'''},
    1560: {'group': 'common', 'title': 'Color', 'text': '''Choose one of the basic or custom colours, or define a colour of your
own with its hue, saturation and brightness or its red, green and blue.'''},
    1538: {'group': 'common', 'title': 'Print (system)', 'text': '''Choose the printer, whether to print to a file, the pages and the
number of copies.'''},
    # Filters.
    24832: {'group': 'filters', 'title': 'Export options', 'text': '''Below the file name of an export, the format's options, the page to
export, and Format information about the chosen format.'''},
    24850: {'group': 'filters', 'text': '''Format Information describes the chosen picture format.'''},
    24847: {'group': 'filters', 'text': '''Bitmap Options sets the picture an export writes: its width and height,
its resolution, its colour depth, and presets for both.'''},
    24846: {'group': 'filters', 'text': '''Folder List keeps the folders you use often: Add puts one in, Remove
takes the chosen one out.'''},
    24844: {'group': 'filters', 'title': 'Import options', 'text': '''Below the file name of an import, the format's options and Format
information about the chosen format.'''},
    24843: {'group': 'filters', 'text': '''Resample changes the size of an imported picture, in pixels or as a
share of its size, keeping its proportions when asked.'''},
    24842: {'group': 'filters', 'text': '''Crop keeps only a part of an imported picture: drag the frame in the
preview or type its edges.'''},
    # Fonts.
    27908: {'group': 'fonts', 'text': '''Font Matching turns matching on or off, sets how close a face must be
to be accepted, whether a report follows each match, and the face used
when nothing matches. Aliases... and Substitutions... edit the two
lists.'''},
    27909: {'group': 'fonts', 'text': '''Aliases lists pairs of names that stand for one face.'''},
    27910: {'group': 'fonts', 'text': '''Add an Alias adds a name and the installed face it stands for.'''},
    27911: {'group': 'fonts', 'text': '''Change an Alias changes the chosen name and its face.'''},
    27912: {'group': 'fonts', 'text': '''Substitutions lists faces and the faces used in their place.'''},
    27913: {'group': 'fonts', 'text': '''Add a Substitution adds a face and the face to use in its place: the
default face, the system face or an installed face.'''},
    27914: {'group': 'fonts', 'text': '''Change a Substitution changes the chosen line.'''},
    27915: {'group': 'fonts', 'text': '''Font Substitutions reports the faces that were replaced when a scene
was opened.'''},
    # Printing.
    12288: {'group': 'print', 'text': '''The Print dialog chooses the printer, the pages and the copies, and
opens the options of the print job.'''},
    12289: {'group': 'print', 'text': '''The Print dialog chooses the printer, the pages and the copies, and
opens the options of the print job.'''},
    12290: {'group': 'print', 'text': '''Print Options shows the sheet as it will print beside the pages of
options: the layout, printer's marks and separations. Print styles keep
a set of options under a name.'''},
    12291: {'group': 'print', 'title': 'Layout', 'text': '''The layout page places the picture on the sheet: its position, its
size, tiling over several sheets and N-up layouts.'''},
    12293: {'group': 'print', 'title': 'Marks', 'text': '''The marks page adds printer's marks: crop marks, registration marks,
colour bars and the file information.'''},
    12292: {'group': 'print', 'title': 'Separations', 'text': '''The separations page prints each ink on a sheet of its own and chooses
which inks are printed.'''},
    12295: {'group': 'print', 'text': '''Advanced Separations sets the halftone screen of each ink.'''},
    12296: {'group': 'print', 'text': '''Printer Setup chooses the printer, its resolution and its own
settings.'''},
    12300: {'group': 'print', 'text': '''Printer Information shows the chosen printer's names and what it can
do.'''},
    12301: {'group': 'print', 'text': '''Print Problem warns about something that may not print as expected.
Choose to print anyway, skip the object or cancel the job.'''},
    12302: {'group': 'print', 'text': '''PostScript Preferences sets how the PostScript output is written: the
flatness of curves, the largest number of points in a path and the other
output switches.'''},
    12305: {'group': 'print', 'text': '''Save Print Style keeps the print options under a name; the tree
chooses which options the style holds.'''},
    12304: {'group': 'print', 'text': '''Job Information reports the print job: which parts to list, a text
file to write it to, and the report itself.'''},
    12303: {'group': 'print', 'text': '''N-up Layout puts several pages on one sheet: the rows and columns,
the margins and gaps, and layouts kept by name.'''},
    12307: {'group': 'print', 'text': '''Custom Imposition arranges pages on the sheet for folding: the
columns, rows and gaps, each cell's page and turn, and both sides of the
sheet.'''},
    12306: {'group': 'print', 'title': 'Save As (print)', 'text': '''Names a custom imposition or an N-up layout to keep.'''},
    12294: {'group': 'print', 'text': '''Printing shows how far the print job has come. Cancel stops it.'''},
    13400: HIDDEN,
    # The suite's tools.
    20513: {'group': 'suite', 'title': 'About', 'text': '''About shows the program's name, version and copyright, the free disk
space, and System Info... for the system it runs on.'''},
    20576: {'group': 'suite', 'text': '''System Information lists the facts of this system by category: the
distribution, the kernel, the processors, the memory and the file
systems. The report button writes them all to a file.'''},
    21703: {'group': 'suite', 'text': '''Customize Toolbars (View > Toolbars...) shows or hides each tool bar:
tick the bars you want and press OK. Button size sets the size of the
buttons of every bar.'''},
    21706: {'group': 'suite', 'title': 'Number box options', 'text': '''The options of a number box: its value, the smallest and largest value
it takes and the step of its arrows, each in the unit shown. Open it by
right-clicking a number box.'''},
    3400: {'group': 'suite', 'title': 'Search', 'text': '''Search finds files by keywords: join words with "+" when all must be
found and with "," when any may be; search the folder or the whole
file system that holds it.'''},
    20544: {'group': 'suite', 'text': '''Progress shows how far a long task has come.'''},
    20512: HIDDEN, 21710: HIDDEN, 21840: HIDDEN, 21872: HIDDEN, 21792: HIDDEN,
    22088: HIDDEN, 21824: HIDDEN, 21825: HIDDEN, 22072: HIDDEN, 22064: HIDDEN,
    21920: HIDDEN, 21921: HIDDEN, 21808: HIDDEN, 21760: HIDDEN, 21761: HIDDEN,
    21762: HIDDEN, 20528: HIDDEN, 21776: HIDDEN, 21648: HIDDEN, 21649: HIDDEN,
    21650: HIDDEN, 21651: HIDDEN, 21652: HIDDEN, 21632: HIDDEN, 21633: HIDDEN,
    21634: HIDDEN,
}

CONTROL_TEXT = {
    220: {1120: 'the object whose properties are shown', 1036: 'puts the changes into the scene'},
    158: {1213: 'the object\'s name, as the Object menu lists it',
          1054: 'a locked object is not picked by a click in a view',
          1055: 'both sides of every face are drawn',
          1056: 'a click on a part picks the whole group'},
    177: {1102: 'at most 31 characters', 3: 'chooses the font of the letters',
          1190: 'how deep the letters are extruded, 0.2 to 100'},
    223: {1019: 'the scene or a surface library file', 1077: 'the surfaces of the source chosen',
          1099: 'opens the Surfaces editor'},
    168: {1051: 'the shape of the bevel', 1045: 'the back is bevelled like the front'},
    235: {1190: 'the colour of the light', 1097: 'the width of the spot\'s cone, 0 to 90 degrees',
          1121: 'how soft the spot\'s edge is, 0 to 100 percent'},
    189: {1107: 'objects, or cameras and lights', 1076: 'the objects of the kind chosen'},
    134: {1010: 'stores an object of the scene in the library shown'},
    151: {1076: 'the cameras of the library', 1023: 'shows the chosen item in the preview',
          1188: 'the library\'s folder'},
    105: {1076: 'the lights of the library', 1023: 'shows the chosen item in the preview',
          1188: 'the library\'s folder'},
    107: {1076: 'the props of the library', 1023: 'shows the chosen item in the preview',
          1188: 'the library\'s folder'},
    242: {1076: 'the cameras of the scene', 1151: 'what the item keeps: placeholder picture only, one frame or every frame'},
    176: {1101: 'the lights of the scene', 1151: 'what the item keeps: placeholder picture only, one frame or every frame'},
    178: {1076: 'the objects of the scene', 1151: 'what the item keeps: placeholder picture only, one frame or every frame'},
    152: {1070: 'no fog, or how thick it is'},
    154: {1076: 'the pictures of the folder'}, 155: {1076: 'the pictures of the folder'},
    222: {1019: 'the scene or a surface library', 1077: 'the surfaces of the source'},
    232: {1019: 'the scene or a surface library', 1077: 'the surfaces as swatches',
          1036: 'gives the chosen surface to the selected object'},
    186: {1037: 'the view that the page sets'},
    110: {1038: 'the bookmarks of eye positions'},
    103: {1017: 'zooms in on time', 1018: 'zooms out', 1107: 'snaps keys to whole frames',
          1019: 'how times are shown'},
}

MENU_TEXT = {
    ('menu', 'File'): 'The File menu makes, opens, saves, imports and prints scenes.',
    ('menu', 'Edit'): 'The Edit menu undoes and redoes changes, moves objects through the clipboard and opens the preferences.',
    ('menu', 'View'): 'The View menu chooses the layout of the views, how they are drawn and which tool windows are shown.',
    ('menu', 'Object'): 'The Object menu makes text objects and opens the properties, transform and libraries of the selected object.',
    ('menu', 'Tools'): 'The Tools menu chooses what a drag in a view does: move, turn or size the selected object, make new objects, or move the view itself.',
    ('menu', 'Scene'): 'The Scene menu sets the environment, the backdrop and reflection pictures and the surfaces.',
    ('menu', 'Animation'): 'The Animation menu opens the time line and makes and sets keys.',
    ('menu', 'Render'): 'The Render menu plays the animation, renders movies and pictures and sets how they are made.',
    ('menu', 'Help'): 'The Help menu opens this manual and tells about the program.',
}

MAIN_WINDOW = '''
<h1>The main window</h1>
<p>The main window shows the scene in its views, with the menus at the top,
the tool bars below them and the status bar at the bottom. The status bar
tells what a menu command or a button does while the pointer is over it.</p>
<h2 id="c59648">The views</h2>
<p>The camera view shows the scene as it will be rendered; the front, top
and right views show it from the side, from above and from the right. Click
an object to select it, then drag with the tool chosen on the Tools menu or
the tool bar. The View menu chooses how the views are laid out and drawn.</p>
<h2 id="c59392">The tool bars</h2>
<p>The buttons of the tool bars run the commands of the menus: point at a
button to read what it does. Toolbars... on the View menu shows, hides and
changes the bars.</p>
<h2 id="c59393">The status bar</h2>
<p>The status bar shows what the command under the pointer does, and the
progress of long tasks.</p>
<h2>Getting help</h2>
<p>Press F1 in a dialog for its page, or right-click a control and choose
What's This? for its paragraph. What's This? on the Help menu (Shift+F1)
turns the pointer into a question mark: click anything for its help.
Contents and Index on the Help menu open this manual.</p>
<p>See also: <a href="menu-file.html">File menu</a>, <a href="menu-view.html">View menu</a>,
<a href="menu-tools.html">Tools menu</a>, <a href="using-help.html">Using help</a>.</p>
'''

WORKSHOP_WINDOW = '''
<h1>The outline workshop</h1>
<p>The outline workshop draws the outlines that extruded and lathe objects
are made of. The drawing is on the left, the 3D preview of the object on
the right. The Points toolbox edits the points of the selected outline;
the bar at the bottom ends the editing with OK or Cancel.</p>
<p>See also: <a href="group-workshop.html">The outline workshop's dialogs</a>.</p>
'''

USING_HELP = '''
<h1>Using help</h1>
<p>Help opens in your web browser when the program runs on a desktop, and
otherwise in a help window of its own. In the help window, click a blue
underlined link to follow it; Back returns to the page before, Contents
opens the contents and Close (or Esc) closes the window. The arrow and page
keys scroll the page.</p>
<p>Help is asked for in these ways:</p>
<ul>
<li>F1 in a dialog shows the dialog's page at the control that has the focus.</li>
<li>A right click in a dialog offers What's This?, which shows the control's paragraph.</li>
<li>The ? button in a dialog's caption, then a click on a control, does the same.</li>
<li>Help buttons open the page of their dialog.</li>
<li>Contents and Index on the Help menu open the contents and the index.</li>
<li>What's This? on the Help menu (Shift+F1), then a click, shows the help of what you click.</li>
</ul>
'''


# The dialogs as the program opens them.  The filter manager's file dialog
# pages (the bridge asks only for its own button text): the export
# page hides "Selection only" and "Keep settings" and its OK says Export;
# the import page hides the linked option, the value and the three-way
# choice and its OK says Import.
SHOWN = {
    # The program keeps its set of bars: Customize Toolbars hides New,
    # Delete and the frame's command button (the layout is locked).
    21703: {'hides': [1001, 2045, 53350]},
    # No caller of the system's print, print setup and colour dialogs asks
    # for their Help button, so it stays hidden.
    1538: {'hides': [1038]},
    1539: {'hides': [1038]},
    1560: {'hides': [1038]},
    24832: {'hides': [60044, 60047], 'texts': {60045: 24932}},
    24844: {'hides': [60026, 60034, 60035, 60036, 60037, 60038, 60039, 60051], 'texts': {60045: 24931}},
}
