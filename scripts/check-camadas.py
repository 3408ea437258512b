#!/usr/bin/env python3
"""Dependencies inside src/ run one way, read from the build CMake generates:

  platform < shell < shell/desktop < data < data/edicao < data/grade < data/gradeggrid
           < subsystems (registries, devicelink, charts, online, reports, programming, archive)
           < app (and the program's main.cpp)

A target belongs to the folder of the CMakeLists that defines it. The tree is configured
(CMake's file API, its --graphviz output and compile_commands.json) and then:

 1. every link between the targets of src/ runs down the order. Links are read after
    CMake has resolved variables and generator expressions, and once more as written, so
    that a configuration other than the one configured hides none: a target that a link
    property names anywhere (under a condition, as $<TARGET_FILE:...>, $<TARGET_OBJECTS:...>
    in the sources, or a library's file by its path or -l name) counts as linked. An
    INTERFACE or imported library between two targets is looked through (whoever links it
    links what it links);
 2. every include path a target compiles with is a folder of its own layer or of one
    below. Every include option GCC takes is read from its compile commands, joined or
    separate, short or long (-I, -iquote, -isystem, -idirafter, --include-directory[-after],
    -iprefix with -iwithprefix[before] and --include-with-prefix*, "=dir" under the
    sysroot, the barrier -I-), also inside a response file (@file) and as -Wp, or
    -Xpreprocessor hands them on. src/ itself is the common root: what is reached through
    it is judged by rule 3. No launcher of the compiler (CMake's *_COMPILER_LAUNCHER,
    RULE_LAUNCH_COMPILE) sets an include folder in the compiler's environment (CPATH,
    CPLUS_INCLUDE_PATH...): the compile commands would not show it;
 3. every #include (#include_next, #import) of a file compiled by a target of src/ is
    resolved the way the compiler does (beside the file, then that compilation's include
    paths, in order), and the header it reaches is of the includer's folder or of a folder
    below it. An include that names no header in quotes or brackets (a macro) is refused:
    where it leads is not written in the file. Includes are read without the
    preprocessor's conditions, so one inside #if 0 counts too. Every compilation a
    target of src/ has is read, wherever its file is: what a file of the build folder
    (a source written there, a unity batch, the stub of a precompiled header, its own or
    one it reuses from a target outside src/) or a file read before the source (-include,
    -imacros) brings in counts as included by the target. A header outside src/ that a
    file of src/ includes (one the configure writes into the build folder) is read as
    part of that file: what it includes, the file includes. An include of a file the build
    writes that is not written yet (the check run before the build) is refused: what it
    includes cannot be read; on a built folder it is read as any other. A header private to
    one folder (the link's internal state, ContextoLinkInterno.h) is included by the files
    of that folder only;
 4. inside a folder, some files stand below the rest of it (the list below): in
    src/devicelink, the carriers and the ModBus engine include nothing of the link, nor
    call it: on a built folder each file of a lower group is compiled on its own with its
    compilation's options (a unity batch holds the calls between its files inside one
    object), and a symbol it uses (nm) that its target's objects define and no file of
    its own group or of one below it does is refused, so that a call through a
    declaration of the file's own is seen as well (before the build this part waits for
    the run after it);
 5. a source of src/ is compiled into one library only;
 6. each header of src/ has a file name of its own (letter case aside), so that an include
    names one file whichever include paths its compilation has.
 7. the collector service (target quelmar-coletor) runs with nobody logged in and no
    display: it links no widgets or GUI library (Qt Widgets, Qt Gui), by any path its links
    take, nor names one in a link property of its own or of a target of src/ it links, in any
    configuration.

Folders of the subsystems share one layer: one of them includes or links another only as
the list below allows (a folder ending in "/" for every header in it, or one header); a
link to a folder is allowed when the list names the folder or a header of it. The
deliverable libraries (src/controls/*, src/reportfunctions) include their own headers,
Tarrow Fennick's, and the platform and shell routines they link; the database only
through a header-only adapter that the host compiles. The data layer uses no control
library; the gGrid adapter (data/gradeggrid), the subsystems and the app may. The shared
precompiled header (src/pch.h) includes nothing of src/.

Usage: scripts/check-camadas.py [--build DIR] [ROOT] [-- CMAKE-ARGUMENTS...]
  ROOT   a tree holding CMakeLists.txt and src/ (this repository by default);
  DIR    the build folder to configure and read (a fresh temporary one by default;
         an existing one keeps its cache and gets the file API query);
  the arguments after "--" go to CMake's configure.
Each fault is printed as file:line: what; the exit status is 1 when there is one, 2 when
the tree cannot be configured.
"""
import concurrent.futures
import functools
import glob
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

# Dependencies between subsystem folders that the design allows: the device link under the
# device windows, the collection plan and the registries' client rules (logic, no window)
# under the collection, the chart drawing (the chart class and its picture box, no chart
# screen) and the charts' data side under the chart screens, the chart drawing under the
# on-line window and the voltage-quality picture, the picture, the charts' data side and
# the report engine under the reports. A window of another subsystem is opened through
# the window registry (data/edicao/RegistroJanelas.h), never included.
PERMITIDOS = {
    'devicelink': ['devicelink/coleta/'],
    'devicelink/coleta': ['devicelink/'],
    'devicelink/ui': ['devicelink/', 'devicelink/coleta/',
                      'registries/PlanoColeta.h', 'registries/CadastroBanco.h'],
    'devicelink/servico': ['devicelink/', 'devicelink/coleta/'],
    'charts': ['charts/dados/', 'charts/desenho/'],
    'charts/quali': ['charts/desenho/'],
    'online': ['devicelink/', 'devicelink/coleta/', 'charts/desenho/'],
    'programming': ['devicelink/', 'devicelink/coleta/'],
    'reports': ['reports/motor/', 'charts/dados/', 'charts/quali/'],
}
# Headers of a deliverable library that the host compiles to hand it the database.
ADAPTADORES = {'controls/edit/FonteListaRecordset.h', 'controls/grid/FonteLinhasRecordset.h'}
# Files inside a folder that stand below the rest of it, lowest first (by name without the
# extension). A file of a group includes, of its folder and the folders under it, only the
# headers of its own group or of a group before it. In the device link the carriers (the
# serial, socket and bridge carriers, the waits that carriers wake, the frames), the rule
# of which bytes are a request's answer and the ModBus engine over them are handed their stop request and clock by whoever builds them:
# they include nothing of the link (its context, port, connection, commands). The retry
# policy and the device port's parts stand on the engine's answer alone, the families'
# identification and clock routines on the port's exchange; the program's link
# (PortaLink) is above them.
DENTRO = {
    'devicelink': [
        ('the carriers', {'Transporte', 'SLABCP2110b', 'Espera', 'Quadros'}),
        ('the answer rule', {'RegraResposta'}),
        ('the ModBus engine', {'MotorModBus'}),
        ('the retry policy', {'Tentativas'}),
        ('the device port', {'PortaDispositivo'}),
        ('the family routines', {'Familias'}),
    ],
}
TOPO_DENTRO = 'the link'
CABECALHOS = ('.h', '.hh', '.hpp', '.hxx', '.h++')
# The header every target of a kind compiles first (cmake/Quelmar.cmake).
PCH = 'pch.h'

SUBSISTEMAS = {'registries', 'devicelink', 'charts', 'online', 'reports', 'programming', 'archive'}
ENTREGA = -1
NOMES = {0: 'platform', 1: 'shell', 2: 'shell/desktop', 3: 'data', 4: 'data/edicao', 5: 'data/grade',
         6: 'data/gradeggrid', 7: 'subsystems', 9: 'app', ENTREGA: 'a deliverable library'}
ESTE = 'scripts/check-camadas.py'
# The program without windows, and the libraries it must not link (an imported target's
# name or a library's file).
COLETOR = 'quelmar-coletor'
# A -l name stands after a space, a comma (-Wl,) or at the start of a link line, where
# no word boundary is.
JANELAS = re.compile(r'(?:\bQt[56]?::|\blibQt[56]|(?<![A-Za-z0-9_])-lQt[56]|\bQt[56])(?:Widgets|Gui)\b')
# Headers that only the files of one folder include: the link's internal state is its own,
# whoever else drives a link goes through its faces (ContextoLink.h).
PRIVADOS = {'devicelink/ContextoLinkInterno.h': 'devicelink'}
# What the compiler takes from its environment as include folders: a launcher that sets
# one (env CPATH=... c++) gives the compilation folders its command line does not show.
AMBIENTE_INCLUDES = ('CPATH', 'CPLUS_INCLUDE_PATH', 'C_INCLUDE_PATH', 'OBJC_INCLUDE_PATH', 'OBJCPLUS_INCLUDE_PATH')
LANCADORES = ('C_COMPILER_LAUNCHER', 'CXX_COMPILER_LAUNCHER', 'RULE_LAUNCH_COMPILE')


def camada(d):
    """Layer of a folder under src/ (without "src/"); None for a folder outside the order."""
    topo = d.split('/')[0]
    if d == '' or topo == 'app':
        return 9
    if topo == 'platform':
        return 0
    if d == 'shell':
        return 1
    if d == 'shell/desktop':
        return 2
    if topo in ('controls', 'reportfunctions'):
        return ENTREGA
    if d == 'data/edicao':
        return 4
    if d == 'data/grade':
        return 5
    if d == 'data/gradeggrid':
        return 6
    if topo == 'data':
        return 3
    if topo in SUBSISTEMAS:
        return 7
    return None


def unidade(d):
    """Folders of one unit use each other freely: the data layer with any folder of its own
    beside edicao and grade, and the app."""
    c = camada(d)
    return 'data' if c == 3 else 'app' if c == 9 else d


def pasta(caminho):
    return os.path.dirname(caminho)


def permitido(de, para, cabecalho):
    """Whether the list lets folder de use folder para: the header cabecalho (a path under
    src/) for an include, any header of the folder for a link (cabecalho None)."""
    lista = PERMITIDOS.get(de, [])
    if cabecalho is not None:
        return cabecalho in lista or para + '/' in lista
    return any(pasta(e) == para for e in lista)


def recusa(de, para, verbo, cabecalho=None, arquivo=None, por_lista=True):
    """Why folder de may not use folder para (folders under src/); None when it may.
    verbo names the use ("include", "link"); cabecalho is the header an include reaches and
    arquivo the including file (paths under src/); por_lista False judges by layer alone
    (an include path: what is included through it is judged one header at a time)."""
    if de == para:
        return None
    cf, ch = camada(de), camada(para)
    if cf is None:
        return f'folder src/{de} has no place in the layer order of {ESTE}'
    if ch is None:
        return f'folder src/{para} has no place in the layer order of {ESTE}'
    if cf == ENTREGA:
        if ch == ENTREGA:
            if (de, para) == ('controls/grid', 'controls/edit'):
                return None
            return f'a deliverable library {verbo}s another one (only Tarrow uses Fennick)'
        if ch <= 1:
            return None
        if ch == 3 and arquivo in ADAPTADORES:
            return None
        return (f'a deliverable library reaches {NOMES[ch]} (only platform, shell, and the database '
                'through a header-only adapter)')
    if ch == ENTREGA:
        if cf >= 6:
            return None
        return f'{NOMES[cf]} {verbo}s a control library (only the gGrid adapter and the layers above it may)'
    if ch < cf:
        return None
    if ch > cf:
        return f'upward {verbo} from {NOMES[cf]} into {NOMES[ch]}'
    if unidade(de) == unidade(para) or not por_lista:
        return None
    if permitido(de, para, cabecalho):
        return None
    return f'src/{de} may not {verbo} src/{para} (not in the allowed list of {ESTE})'


def grupo_dentro(arquivo):
    """(folder, index) of the group a file under src/ stands in inside its folder's order;
    files of a folder without an order, or named in no group, stand at the top."""
    d = pasta(arquivo)
    for f, grupos in DENTRO.items():
        if d == f or d.startswith(f + '/'):
            nome = os.path.splitext(os.path.basename(arquivo))[0]
            for i, (_, nomes) in enumerate(grupos):
                if d == f and nome in nomes:
                    return f, i
            return f, len(grupos)
    return None, None


def recusa_dentro(arquivo, cabecalho):
    """Why the include of cabecalho by arquivo breaks the order inside a folder; None when not."""
    f, gi = grupo_dentro(arquivo)
    fh, gh = grupo_dentro(cabecalho)
    if f is None or f != fh or gh <= gi:
        return None
    grupos = DENTRO[f]
    nome = lambda g: grupos[g][0] if g < len(grupos) else TOPO_DENTRO
    return (f'{nome(gi)} of src/{f} include {os.path.basename(cabecalho)} of {nome(gh)} '
            f'(they stand below it: see {ESTE})')


# --- The build ------------------------------------------------------------------------

# Included by the configure the check runs (CMAKE_PROJECT_TOP_LEVEL_INCLUDES), it takes
# itself off that list again, so the build's cache keeps no trace of it. Once the tree is
# read, it writes each target's link, option and source properties as written (generator
# expressions unevaluated), and which of the names in them are targets (an alias by the
# target it stands for).
GANCHO = r'''# Written by scripts/check-camadas.py for the configure it runs.
set(_camadas_resto "${CMAKE_PROJECT_TOP_LEVEL_INCLUDES}")
list(REMOVE_ITEM _camadas_resto "${CMAKE_CURRENT_LIST_FILE}")
if(_camadas_resto)
  set(CMAKE_PROJECT_TOP_LEVEL_INCLUDES "${_camadas_resto}" CACHE STRING "" FORCE)
else()
  unset(CMAKE_PROJECT_TOP_LEVEL_INCLUDES CACHE)
endif()
unset(_camadas_resto)
set(_CAMADAS_SAIDA "@SAIDA@")
file(WRITE "${_CAMADAS_SAIDA}" "")

# One target's properties, and the names in them that are targets where it is read.
function(_camadas_alvo a)
  if(NOT TARGET "${a}")
    return()
  endif()
  set(configuracoes DEBUG RELEASE RELWITHDEBINFO MINSIZEREL ${CMAKE_CONFIGURATION_TYPES} ${CMAKE_BUILD_TYPE})
  get_target_property(cfgs "${a}" IMPORTED_CONFIGURATIONS)
  if(cfgs)
    list(APPEND configuracoes ${cfgs})
  endif()
  set(props LINK_LIBRARIES INTERFACE_LINK_LIBRARIES INTERFACE_LINK_LIBRARIES_DIRECT LINK_INTERFACE_LIBRARIES
      LINK_OPTIONS INTERFACE_LINK_OPTIONS STATIC_LIBRARY_OPTIONS LINK_FLAGS STATIC_LIBRARY_FLAGS SOURCES
      INTERFACE_SOURCES IMPORTED_LOCATION IMPORTED_IMPLIB IMPORTED_OBJECTS IMPORTED_LINK_INTERFACE_LIBRARIES
      IMPORTED_LINK_DEPENDENT_LIBRARIES C_COMPILER_LAUNCHER CXX_COMPILER_LAUNCHER RULE_LAUNCH_COMPILE)
  foreach(c IN LISTS configuracoes)
    string(TOUPPER "${c}" c)
    list(APPEND props LINK_INTERFACE_LIBRARIES_${c} LINK_FLAGS_${c} STATIC_LIBRARY_FLAGS_${c}
         IMPORTED_LOCATION_${c} IMPORTED_IMPLIB_${c} IMPORTED_OBJECTS_${c}
         IMPORTED_LINK_INTERFACE_LIBRARIES_${c} IMPORTED_LINK_DEPENDENT_LIBRARIES_${c})
  endforeach()
  list(REMOVE_DUPLICATES props)
  set(linhas "alvo\t${a}\n")
  set(nomes "")
  foreach(p IN LISTS props)
    get_target_property(v "${a}" ${p})
    if(NOT "${v}" STREQUAL "v-NOTFOUND" AND NOT "${v}" STREQUAL "")
      string(REPLACE "\n" " " v "${v}")
      string(APPEND linhas "prop\t${a}\t${p}\t${v}\n")
      string(REGEX MATCHALL "([A-Za-z0-9_.+/-]|::)+" n "${v}")
      list(APPEND nomes ${n})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES nomes)
  foreach(n IN LISTS nomes)
    if(TARGET "${n}")
      get_target_property(real "${n}" ALIASED_TARGET)
      if(NOT real)
        set(real "${n}")
      endif()
      string(APPEND linhas "nome\t${n}\t${real}\n")
    endif()
  endforeach()
  file(APPEND "${_CAMADAS_SAIDA}" "${linhas}")
endfunction()

# An imported target is seen only in its own folder unless it is global: each folder that
# makes one has its own read at its end.
function(_camadas_pasta)
  get_property(importados DIRECTORY PROPERTY IMPORTED_TARGETS)
  foreach(a IN LISTS importados)
    file(APPEND "${_CAMADAS_SAIDA}" "nome\t${a}\t${a}\n")
    _camadas_alvo("${a}")
  endforeach()
endfunction()
function(add_library)
  # each argument passed on as it came (a ';' inside one does not split it)
  set(chamada "_add_library(")
  math(EXPR ultimo "${ARGC} - 1")
  foreach(i RANGE ${ultimo})
    string(APPEND chamada " [==[${ARGV${i}}]==]")
  endforeach()
  cmake_language(EVAL CODE "${chamada})")
  get_property(marcada DIRECTORY PROPERTY _CAMADAS_LIDA)
  if(NOT marcada)
    set_property(DIRECTORY PROPERTY _CAMADAS_LIDA 1)
    cmake_language(DEFER CALL _camadas_pasta)
  endif()
endfunction()

# Once the tree is read: every target it builds.
function(_camadas_tudo)
  set(pastas "${CMAKE_SOURCE_DIR}")
  while(pastas)
    list(POP_FRONT pastas d)
    get_property(sub DIRECTORY "${d}" PROPERTY SUBDIRECTORIES)
    get_property(alvos DIRECTORY "${d}" PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND pastas ${sub})
    foreach(a IN LISTS alvos)
      _camadas_alvo("${a}")
    endforeach()
  endwhile()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _camadas_tudo)
'''
ESCRITAS = 'camadas-alvos.txt'


def valor_do_cache(build, nome):
    """A variable of the build's cache ('' when absent)."""
    try:
        with open(os.path.join(build, 'CMakeCache.txt'), encoding='utf-8', errors='replace') as f:
            for linha in f:
                if linha.startswith(nome + ':') and '=' in linha:
                    return linha.split('=', 1)[1].rstrip('\n')
    except OSError:
        pass
    return ''


def configura(raiz, build, argumentos):
    consulta = os.path.join(build, '.cmake', 'api', 'v1', 'query')
    os.makedirs(consulta, exist_ok=True)
    open(os.path.join(consulta, 'codemodel-v2'), 'a').close()
    # The whole graph in one file; no file per target.
    with open(os.path.join(build, 'CMakeGraphVizOptions.cmake'), 'w') as f:
        f.write('set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n')
    escritas = os.path.join(os.path.realpath(build), ESCRITAS)
    if os.path.exists(escritas):
        os.remove(escritas)
    gancho = os.path.join(os.path.realpath(build), 'camadas-gancho.cmake')
    with open(gancho, 'w') as f:
        f.write(GANCHO.replace('@SAIDA@', escritas))
    incluidos = [i for i in valor_do_cache(build, 'CMAKE_PROJECT_TOP_LEVEL_INCLUDES').split(';') if i and i != gancho]
    comando = ['cmake', '-S', raiz, '-B', build, '--graphviz=' + os.path.join(build, 'camadas.dot'),
               '-DCMAKE_EXPORT_COMPILE_COMMANDS=ON',
               '-DCMAKE_PROJECT_TOP_LEVEL_INCLUDES=' + ';'.join(incluidos + [gancho])]
    if (not os.path.exists(os.path.join(build, 'CMakeCache.txt')) and shutil.which('ninja')
            and not any(a.startswith('-G') for a in argumentos)):
        comando += ['-G', 'Ninja']
    r = subprocess.run(comando + argumentos, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode != 0:
        sys.stderr.write(r.stdout)
        desiste(f'the configure of {raiz} into {build} failed')
    if not os.path.exists(escritas):
        desiste(f'the configure of {raiz} wrote no {ESCRITAS}: its first project() call did not run the hook')


def desiste(texto):
    """The build cannot be read: status 2, not a fault of the tree."""
    sys.stderr.write(f'check-camadas: {texto}\n')
    sys.exit(2)


class Build:
    """What the configured build holds: the targets defined under src/, their links, their
    compilations."""

    def __init__(self, raiz, build):
        self.raiz = os.path.realpath(raiz)
        self.src = os.path.join(self.raiz, 'src')
        self.build = os.path.realpath(build)
        self._sob_src = {}
        self.geradas = set()
        self.lancadores = {}
        # name -> its folder under src/, its sources, where it names each target it depends
        # on and each include path it gets, and where it is defined
        self.alvos = {}
        self._le_codemodel()
        self.ligacoes = self._le_graphviz()
        self.escritas = self._le_escritas()
        self.compilacoes = self._le_compile_commands()

    def sob_src(self, caminho):
        """The path under src/ of an absolute path, or None outside src/."""
        if caminho not in self._sob_src:
            c = os.path.realpath(caminho)
            p = None
            if c == self.src:
                p = ''
            elif c.startswith(self.src + '/') and not self.no_build(c):
                p = c[len(self.src) + 1:]
            self._sob_src[caminho] = p
        return self._sob_src[caminho]

    def gerada_por_escrever(self, inc):
        """The file the build writes that an include names and that is not there yet (before
        the build), or None."""
        nome = '/' + os.path.normpath(inc)
        return next((g for g in sorted(self.geradas) if g.endswith(nome) and not os.path.exists(g)), None)

    def no_build(self, caminho):
        return caminho == self.build or caminho.startswith(self.build + '/')

    def absoluto(self, caminho):
        return caminho if os.path.isabs(caminho) else os.path.join(self.raiz, caminho)

    def local(self, bt, grafo):
        """file:line of a file API backtrace: the innermost call outside the build folder
        (the check's own hook wraps add_library)."""
        while bt is not None:
            no = grafo['nodes'][bt]
            caminho = os.path.realpath(self.absoluto(grafo['files'][no['file']]))
            if not self.no_build(caminho) or no.get('parent') is None:
                return f"{os.path.relpath(caminho, self.raiz)}:{no.get('line', 1)}"
            bt = no['parent']
        return None

    def _le_codemodel(self):
        resposta = os.path.join(self.build, '.cmake', 'api', 'v1', 'reply')
        indices = sorted(glob.glob(os.path.join(resposta, 'index-*.json')))
        if not indices:
            desiste(f'no file API reply in {resposta}')
        with open(indices[-1]) as f:
            indice = json.load(f)
        with open(os.path.join(resposta, indice['reply']['codemodel-v2']['jsonFile'])) as f:
            modelo = json.load(f)
        config = modelo['configurations'][0]
        for ref in config['targets']:
            with open(os.path.join(resposta, ref['jsonFile'])) as f:
                t = json.load(f)
            p = self.sob_src(self.absoluto(t['paths']['source']))
            if p is None or t['type'] == 'UTILITY':
                continue
            grafo = t.get('backtraceGraph', {'nodes': [], 'files': []})
            ids = {d['id']: d.get('backtrace') for d in t.get('dependencies', [])}
            includes = {}
            for g in t.get('compileGroups', []):
                for inc in g.get('includes', []):
                    includes.setdefault(os.path.realpath(inc['path']), self.local(inc.get('backtrace'), grafo))
            fontes = [s for s in t.get('sources', []) if not s.get('isGenerated')]
            # what the build writes (Qt's own generators aside: their files include the
            # class's header and Qt)
            self.geradas.update(os.path.realpath(self.absoluto(s['path'])) for s in t.get('sources', [])
                                if s.get('isGenerated') and '_autogen/' not in s['path'])
            arquivos = {os.path.basename(a['path']) for a in t.get('artifacts', [])}
            if t.get('nameOnDisk'):
                arquivos.add(t['nameOnDisk'])
            self.alvos[t['name']] = {
                'pasta': p,
                'fontes': [s['path'] for s in fontes],
                # where each source was given to the target
                'origem': {os.path.realpath(self.absoluto(s['path'])): self.local(s.get('backtrace'), grafo)
                           for s in fontes},
                'deps': {i.split('::')[0]: self.local(bt, grafo) for i, bt in ids.items()},
                'includes': includes,
                'def': self.local(t.get('backtrace'), grafo),
                # the files it makes (its library's file, by name)
                'arquivos': arquivos,
            }

    def _le_graphviz(self):
        """The direct links of each target of src/ to the other targets of src/, looking
        through any other node (INTERFACE and imported libraries, targets outside src/)."""
        rotulo, saidas = {}, {}
        with open(os.path.join(self.build, 'camadas.dot')) as f:
            for linha in f:
                m = re.match(r'\s*"(node\d+)" \[ label = "((?:[^"\\]|\\.)*)"', linha)
                if m:
                    # A target with an alias is labelled "name\n(alias)".
                    rotulo[m.group(1)] = m.group(2).split('\\n')[0]
                    continue
                m = re.match(r'\s*"(node\d+)" -> "(node\d+)"', linha)
                if m:
                    saidas.setdefault(m.group(1), []).append(m.group(2))
        self.grafo = (rotulo, saidas)
        por_nome = {v: k for k, v in rotulo.items()}
        faltam = sorted(set(self.alvos) - set(por_nome))
        if faltam:
            desiste(f'the link graph of {self.build} lacks {", ".join(faltam)}')
        ligacoes = {}
        for nome in self.alvos:
            alcancados, vistos = [], set()
            pilha = list(saidas.get(por_nome.get(nome), []))
            while pilha:
                n = pilha.pop()
                if n in vistos:
                    continue
                vistos.add(n)
                r = rotulo.get(n)
                if r in self.alvos:
                    if r != nome:
                        alcancados.append(r)
                else:
                    pilha.extend(saidas.get(n, []))
            ligacoes[nome] = sorted(set(alcancados))
        return ligacoes

    def _le_escritas(self):
        """The targets of src/ each target of src/ names in its link, option and source
        properties as written, in any configuration, looking through every other target;
        a library's file named by its path or -l name counts as its target."""
        props, nomes = {}, {}
        with open(os.path.join(self.build, ESCRITAS), encoding='utf-8', errors='replace') as f:
            for linha in f:
                campos = linha.rstrip('\n').split('\t', 3)
                if campos[0] == 'alvo' and len(campos) >= 2:
                    props.setdefault(campos[1], [])
                elif campos[0] == 'prop' and len(campos) == 4:
                    props.setdefault(campos[1], []).append(campos[3])
                    if campos[2] in LANCADORES:
                        self.lancadores.setdefault(campos[1], []).append(campos[3])
                elif campos[0] == 'nome' and len(campos) >= 3:
                    nomes[campos[1]] = campos[2]
        self.propriedades, self.nomes = props, nomes
        por_arquivo, por_biblioteca = {}, {}
        for nome, alvo in self.alvos.items():
            for a in alvo['arquivos']:
                por_arquivo[a] = nome
                base = a[3:] if a.startswith('lib') else a
                por_biblioteca[base.split('.')[0]] = nome

        def alcancados(valor):
            """The targets (real names) and the src/ targets' files a property value names."""
            for t in re.findall(r'(?:[A-Za-z0-9_.+/-]|::)+', valor):
                if t in nomes:
                    yield nomes[t]
                elif '/' in t:
                    if t.rsplit('/', 1)[1] in por_arquivo:
                        yield por_arquivo[t.rsplit('/', 1)[1]]
                elif t.startswith('-l') and t[2:] in por_biblioteca:
                    yield por_biblioteca[t[2:]]
                elif t in por_arquivo:
                    yield por_arquivo[t]

        escritas = {}
        for nome in self.alvos:
            achados, vistos = set(), {nome}
            pilha = list(props.get(nome, []))
            while pilha:
                for outro in alcancados(pilha.pop()):
                    if outro in vistos:
                        continue
                    vistos.add(outro)
                    if outro in self.alvos:
                        achados.add(outro)
                    else:
                        pilha.extend(props.get(outro, []))
            escritas[nome] = sorted(achados)
        return escritas

    def _le_compile_commands(self):
        """Per target of src/: its compilations (Compilacao), as their compile commands give
        them."""
        with open(os.path.join(self.build, 'compile_commands.json')) as f:
            entradas = json.load(f)
        compilacoes = {}
        for e in entradas:
            args = shlex.split(e['command']) if 'command' in e else e['arguments']
            saida = next((args[i + 1] for i, a in enumerate(args[:-1]) if a == '-o'), '')
            m = re.search(r'CMakeFiles/([^/]+)\.dir/', saida)
            if not m or m.group(1) not in self.alvos:
                continue
            arquivo = os.path.realpath(os.path.join(e['directory'], e['file']))
            c = le_opcoes(args, e['directory'], arquivo)
            c.comando, c.diretorio = args, e['directory']
            compilacoes.setdefault(m.group(1), []).append(c)
        return compilacoes


# --- The compiler's include options -----------------------------------------------------

# What each include option of GCC (and of clang, which takes the same) does: the folder it
# adds to a search chain ('-iquote': "..." only; '-I': both, in the order of the -I
# folders; '-isystem' after them; '-idirafter' last), a file read before the source
# ('-imacros' files first, then '-include' files: what either includes is compiled), or
# the state the others read (the prefix of -iwithprefix*, the sysroot of "=dir", the
# barrier -I- that turns the -I folders before it into "..." ones and stops the search
# beside the file). Each spelling takes its value joined ("-Idir"; "--long=value" for a
# long one) or as the next argument; a long spelling is never abbreviated.
OPCOES = {
    '-I': '-I', '--include-directory': '-I',
    '-iquote': '-iquote',
    '-isystem': '-isystem',
    '-idirafter': '-idirafter', '--include-directory-after': '-idirafter',
    '-include': '-include', '--include': '-include',
    '-imacros': '-imacros', '--imacros': '-imacros',
    '-iprefix': '-iprefix', '--include-prefix': '-iprefix',
    '-iwithprefix': '-iwithprefix', '--include-with-prefix': '-iwithprefix',
    '--include-with-prefix-after': '-iwithprefix',
    '-iwithprefixbefore': '-iwithprefixbefore', '--include-with-prefix-before': '-iwithprefixbefore',
    '-isysroot': '-isysroot', '--sysroot': '--sysroot',
}
# Taken only as the next argument (-isysroot) or only joined (--sysroot=dir).
SO_SEPARADAS = {'-isysroot'}
SO_JUNTAS = {'--sysroot'}
BARREIRAS = {'-I-', '--include-barrier'}
# Spelt as one of them but another option (clang's precompiled header, a binary file), or
# an option whose next argument is its own (a file, a target, an option of the assembler or
# the linker) and never an include option: each with how many arguments it takes.
IGNORADAS = {'-include-pch': 2, '-o': 2, '-MF': 2, '-MT': 2, '-MQ': 2, '-x': 2, '-Xlinker': 2,
             '-Xassembler': 2, '-aux-info': 2, '-dumpbase': 2, '-dumpbase-ext': 2, '-dumpdir': 2}
# Options that hand the preprocessor other options: -Wp,a,b and -Xpreprocessor a.
PASSA_AO_PREPROCESSADOR = '-Wp,'


class Compilacao:
    """One compilation: its source, its include folders in the compiler's order as (kind,
    folder) with kind '-iquote', '-I', '-isystem' or '-idirafter', the files read before
    the source as (option, file), and whether a "..." include is looked for beside its
    file first (not after -I-)."""

    def __init__(self, arquivo, pastas, forcados, junto=True):
        self.arquivo, self.pastas, self.forcados, self.junto = arquivo, pastas, forcados, junto
        # the command as the compile database gives it, and the folder it runs in
        self.comando, self.diretorio = [], '.'

    def busca(self):
        """The search chains of the compilation (see ordem_busca)."""
        return ordem_busca(self.pastas, self.junto)


def argumentos_expandidos(args, diretorio, profundidade=0):
    """The arguments as the compiler reads them: a response file (@file, relative to the
    compilation's folder; one that does not exist is an argument as written) replaced by
    what it holds, and what -Wp, and -Xpreprocessor pass on made arguments of their own."""
    saida, i = [], 0
    while i < len(args):
        a = args[i]
        if a.startswith('@') and len(a) > 1 and profundidade < 16:
            caminho = os.path.join(diretorio, a[1:])
            try:
                with open(caminho, encoding='utf-8', errors='replace') as f:
                    saida += argumentos_expandidos(shlex.split(f.read()), diretorio, profundidade + 1)
                i += 1
                continue
            except OSError:
                pass
        if a.startswith(PASSA_AO_PREPROCESSADOR):
            saida += [p for p in a[len(PASSA_AO_PREPROCESSADOR):].split(',') if p]
        elif a == '-Xpreprocessor' and i + 1 < len(args):
            saida.append(args[i + 1])
            i += 1
        else:
            saida.append(a)
        i += 1
    return saida


def separa_opcao(args, i):
    """(what the option at args[i] does, its value, how many arguments it took), or None
    when args[i] is no include option."""
    a = args[i]
    # the longest spelling first: -iwithprefixbefore is not -iwithprefix with "before"
    for grafia in sorted(OPCOES, key=len, reverse=True):
        if not a.startswith(grafia):
            continue
        resto = a[len(grafia):]
        if resto == '':
            if grafia in SO_JUNTAS:
                continue
            return OPCOES[grafia], args[i + 1] if i + 1 < len(args) else '', 2
        if grafia in SO_SEPARADAS:
            continue
        if grafia.startswith('--'):
            if resto.startswith('='):
                return OPCOES[grafia], resto[1:], 1
            continue
        return OPCOES[grafia], resto, 1
    return None


@functools.lru_cache(maxsize=None)
def prefixo_do_compilador(compilador):
    """The prefix -iwithprefix adds to when no -iprefix is given: the compiler's own
    installation folder ('' when the compiler does not tell it)."""
    try:
        r = subprocess.run([compilador, '-print-search-dirs'], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True, timeout=30)
    except (OSError, subprocess.SubprocessError):
        return ''
    for linha in r.stdout.splitlines():
        if linha.startswith('install: '):
            return linha[len('install: '):]
    return ''


def le_opcoes(args, diretorio, arquivo):
    """The Compilacao of a compile command's arguments (args[0] is the compiler)."""
    args = argumentos_expandidos(args, diretorio)
    lidas, sysroot, prefixo, barreira = [], None, None, None
    i = 1
    while i < len(args):
        if args[i] in BARREIRAS:
            barreira = len(lidas)
            i += 1
            continue
        if args[i] in IGNORADAS:
            i += IGNORADAS[args[i]]
            continue
        o = separa_opcao(args, i)
        if o is None:
            i += 1
            continue
        tipo, valor, usados = o
        i += usados
        if tipo in ('-isysroot', '--sysroot'):
            # -isysroot, for headers, stands above --sysroot
            if tipo == '-isysroot' or sysroot is None or sysroot[0] != '-isysroot':
                sysroot = (tipo, valor)
        elif tipo == '-iprefix':
            prefixo = valor
        elif tipo in ('-iwithprefix', '-iwithprefixbefore'):
            # the prefix as it stands where the option is read, joined as text
            base = prefixo if prefixo is not None else prefixo_do_compilador(args[0])
            lidas.append(('-idirafter' if tipo == '-iwithprefix' else '-I', base + valor))
        else:
            lidas.append((tipo, valor))
    raiz_sistema = sysroot[1] if sysroot else None

    def caminho(valor, pasta=True):
        # "=dir" and "$SYSROOT/dir" are under the sysroot, when one is given
        if pasta and raiz_sistema is not None:
            for marca in ('=', '$SYSROOT'):
                if valor.startswith(marca):
                    valor = raiz_sistema + valor[len(marca):]
                    break
        return os.path.realpath(os.path.join(diretorio, valor))

    pastas, forcados = [], []
    for n, (tipo, valor) in enumerate(lidas):
        if tipo in ('-include', '-imacros'):
            forcados.append((tipo, valor))
        else:
            # the -I folders before the barrier are searched for "..." only
            if tipo == '-I' and barreira is not None and n < barreira:
                tipo = '-iquote'
            pastas.append((tipo, caminho(valor)))
    # a folder given with -I and with -isystem is a system one: the -I is dropped
    sistema = {p for t, p in pastas if t == '-isystem'}
    pastas = [(t, p) for t, p in pastas if not (t == '-I' and p in sistema)]
    # -imacros files are read before -include files, each kind in its order; a file not
    # found in the compilation's folder is looked for along the "..." chain
    citadas, gerais = ordem_busca(pastas, False)[:2]
    lidos = []
    for tipo in ('-imacros', '-include'):
        for t, valor in forcados:
            if t != tipo:
                continue
            c = os.path.realpath(os.path.join(diretorio, valor))
            if not os.path.isfile(c):
                c = _resolve(valor, None, (citadas, gerais, False)) or c
            lidos.append((tipo, c))
    return Compilacao(arquivo, pastas, lidos, barreira is None)


# --- The checks -----------------------------------------------------------------------

DIRETIVA = re.compile(r'^[ \t]*(?:#|%:)[ \t]*(include_next|include|import)\b[ \t]*(.*)$')
OPERANDO = re.compile(r'"([^"]*)"|<([^>]*)>')
CRU = re.compile(r'(?:u8|u|U|L)?R"([^ ()\\\t]{0,16})\(')  # a raw string's start: its closing is ')delimiter"'


def sem_comentarios(texto):
    """The text as the preprocessor reads its lines: continued lines joined (each kept at
    the line it starts on), comments made blanks and the inside of raw strings blanked, so
    that neither hides nor invents a directive. Gives (line number, text) per line."""
    fisicas = texto.split('\n')
    logicas, inicio, atual = [], 1, ''
    for n, linha in enumerate(fisicas, 1):
        if linha.endswith('\\'):
            if not atual:
                inicio = n
            atual += linha[:-1]
            continue
        logicas.append((inicio if atual else n, atual + linha))
        atual = ''
    if atual:
        logicas.append((inicio, atual))
    saida, em_bloco, cru = [], False, None
    for n, linha in logicas:
        out, i = [], 0
        while i < len(linha):
            if em_bloco:
                fim = linha.find('*/', i)
                if fim < 0:
                    i = len(linha)
                    continue
                em_bloco, i = False, fim + 2
                out.append(' ')
                continue
            if cru is not None:
                fim = linha.find(cru, i)
                if fim < 0:
                    i = len(linha)
                    continue
                out.append(' ' * (fim - i) + cru)
                i, cru = fim + len(cru), None
                continue
            c = linha[i]
            if linha.startswith('//', i):
                break
            if linha.startswith('/*', i):
                em_bloco, i = True, i + 2
                out.append(' ')
                continue
            m = CRU.match(linha, i) if c in 'uULR' else None
            if m and (i == 0 or not (linha[i - 1].isalnum() or linha[i - 1] == '_')):
                out.append(m.group(0))
                i += m.end()
                cru = ')' + m.group(1) + '"'
                continue
            if c == '"' or (c == "'" and not separador_de_digitos(linha, i)):
                j = i + 1
                while j < len(linha) and linha[j] != c:
                    j += 2 if linha[j] == '\\' else 1
                out.append(linha[i:j + 1])
                i = j + 1
                continue
            out.append(c)
            i += 1
        saida.append((n, ''.join(out)))
    return saida


def separador_de_digitos(linha, i):
    """Whether the quote at i separates the digits of a number (1'000) rather than opening
    a character."""
    j = i
    while j > 0 and (linha[j - 1].isalnum() or linha[j - 1] in '_.'):
        j -= 1
    return j < i and linha[j].isdigit()


@functools.lru_cache(maxsize=None)
def diretivas(caminho):
    """The includes of a file: (line, how the name is written: '"', '<', or None for a
    name the file does not write (a macro), name)."""
    try:
        with open(caminho, encoding='utf-8', errors='replace') as f:
            texto = f.read()
    except OSError:
        return ()
    lista = []
    for n, linha in sem_comentarios(texto):
        m = DIRETIVA.match(linha)
        if not m:
            continue
        o = OPERANDO.match(m.group(2))
        if o and o.group(1) is not None:
            lista.append((n, '"', o.group(1)))
        elif o:
            lista.append((n, '<', o.group(2)))
        else:
            lista.append((n, None, m.group(2).strip()))
    return tuple(lista)


def ordem_busca(pastas, junto=True):
    """The include paths as the compiler searches them: for "..." beside the file (unless
    junto is False), then -iquote; then -I, -isystem and -idirafter, each in the order
    given."""
    por = lambda tipo: tuple(p for t, p in pastas if t == tipo)
    return por('-iquote'), por('-I') + por('-isystem') + por('-idirafter'), junto


def resolve(nome, aspas, junto, busca):
    """The file an include names, as the compiler finds it; None when it is not found."""
    return _resolve(nome, junto if aspas and busca[2] else None, busca, aspas)


@functools.lru_cache(maxsize=None)
def _resolve(nome, junto, busca, aspas=True):
    if os.path.isabs(nome):
        return os.path.realpath(nome) if os.path.isfile(nome) else None
    citadas, gerais, _ = busca
    for d in ((((junto,) if junto else ()) + citadas) if aspas else ()) + gerais:
        c = os.path.normpath(os.path.join(d, nome))
        if os.path.basename(c) in conteudo(os.path.dirname(c)) and os.path.isfile(c):
            return os.path.realpath(c)
    return None


@functools.lru_cache(maxsize=None)
def conteudo(d):
    """The names in folder d, read once: most lookups of a header miss most folders."""
    try:
        return frozenset(os.listdir(d))
    except OSError:
        return frozenset()


def verifica(b):
    """The faults of the build b, as "file:line: what" lines."""
    falhas, vistos = set(), set()
    verifica_ligacoes(b, falhas)
    verifica_fontes(b, falhas)
    verifica_fonte_unica(b, falhas)
    verifica_nomes(b, falhas)
    verifica_coletor(b, falhas)
    verifica_lancadores(b, falhas)
    for nome in sorted(b.alvos):
        verifica_includes(b, nome, falhas, vistos)
        verifica_caminhos(b, nome, falhas)
    verifica_chamadas(b, falhas)
    return sorted(falhas)


def falha(falhas, onde, texto):
    falhas.add(f'{onde or "?"}: {texto}')


def verifica_ligacoes(b, falhas):
    """1. Each link of a target of src/ to another one runs down the order."""
    for nome, alvo in sorted(b.alvos.items()):
        for outro in sorted(set(b.ligacoes[nome]) | set(b.escritas[nome])):
            r = recusa(alvo['pasta'], b.alvos[outro]['pasta'], 'link')
            if r:
                falha(falhas, alvo['deps'].get(outro) or alvo['def'], f'{nome} links {outro}: {r}')


def verifica_coletor(b, falhas):
    """7. The collector links no widgets or GUI library: each one its links reach is named with
    the path that brings it."""
    if COLETOR not in b.alvos:
        return
    rotulo, saidas = b.grafo
    alvo = b.alvos[COLETOR]
    inicio = next(n for n, r in rotulo.items() if r == COLETOR)
    caminhos, fila = {inicio: [COLETOR]}, [inicio]
    while fila:
        n = fila.pop(0)
        for m in saidas.get(n, []):
            if m in caminhos:
                continue
            caminhos[m] = caminhos[n] + [rotulo.get(m, m)]
            if JANELAS.search(rotulo.get(m, '')):
                primeiro = caminhos[m][1]
                falha(falhas, alvo['deps'].get(primeiro) or alvo['def'],
                      f'{COLETOR} links {rotulo[m]}, a library of windows (through {" -> ".join(caminhos[m])})')
            else:
                fila.append(m)
    # As written, in any configuration: every target the properties name, looked through.
    vistos, pilha = {COLETOR}, [COLETOR]
    while pilha:
        nome = pilha.pop()
        for valor in b.propriedades.get(nome, []):
            m = JANELAS.search(valor)
            if m:
                falha(falhas, alvo['deps'].get(nome) or alvo['def'],
                      f'{COLETOR} links {m.group(0)}, a library of windows (named by {nome}: {valor})')
                continue
            for t in re.findall(r'(?:[A-Za-z0-9_.+/-]|::)+', valor):
                outro = b.nomes.get(t)
                if outro and outro not in vistos:
                    vistos.add(outro)
                    pilha.append(outro)


def verifica_lancadores(b, falhas):
    """2. No include folder reaches a compilation through the environment its launcher sets:
    the compile commands do not show it, so neither this check nor a reader sees it."""
    for nome in sorted(b.alvos):
        for valor in b.lancadores.get(nome, []):
            for parte in re.split(r'[;\s]+', valor):
                variavel, igual, pastas = parte.partition('=')
                if igual and variavel in AMBIENTE_INCLUDES:
                    falha(falhas, b.alvos[nome]['def'],
                          f'{nome} compiles through a launcher that sets {variavel}={pastas}: an include folder '
                          'is given to a target as an include option, where the compile commands show it')


def recusa_privado(de, para):
    """Why a file of folder de may not include para (paths under src/), a header private
    to the files of one folder; None when it may."""
    dono = PRIVADOS.get(para)
    if dono is None or de == dono:
        return None
    return f'{os.path.basename(para)} is private to the files of src/{dono}'


def verifica_fontes(b, falhas):
    """A target compiles the sources of its folder, or of a folder of its own layer that its
    folder may include: its folder is then its layer."""
    for nome, alvo in sorted(b.alvos.items()):
        for fonte in alvo['fontes']:
            p = b.sob_src(b.absoluto(fonte))
            if p is None or pasta(p) == alvo['pasta']:
                continue
            r = recusa(alvo['pasta'], pasta(p), 'include', cabecalho=p)
            if r is None and camada(pasta(p)) != camada(alvo['pasta']):
                r = f'src/{pasta(p)} is not of the layer of src/{alvo["pasta"]}'
            if r:
                falha(falhas, alvo['def'], f'{nome} compiles src/{p}: {r}')


FONTES = ('.c', '.cc', '.cpp', '.cxx', '.c++', '.C')


def verifica_fonte_unica(b, falhas):
    """5. A source of src/ is compiled by one target: the same code in two libraries would
    stand at two places of the order. It belongs to the target of its own folder, else to
    the first by name; every other target that compiles it is at fault."""
    donos = {}
    for nome in sorted(b.alvos):
        for c in b.compilacoes.get(nome, []):
            for f, _ in fontes_compiladas(b, [c.arquivo], c.busca()):
                p = b.sob_src(f)
                if p is not None and p.endswith(FONTES):
                    donos.setdefault(f, set()).add(nome)
    for f, nomes in sorted(donos.items()):
        if len(nomes) < 2:
            continue
        p = b.sob_src(f)
        proprios = [n for n in sorted(nomes) if b.alvos[n]['pasta'] == pasta(p)]
        dono = (proprios or sorted(nomes))[0]
        for nome in sorted(nomes - {dono}):
            onde = b.alvos[nome]['origem'].get(f) or b.alvos[nome]['def']
            falha(falhas, onde, f'{nome} compiles src/{p}, which {dono} compiles: a source is compiled into '
                                'one library, the others link it')


def verifica_nomes(b, falhas):
    """6. No two headers of src/ share a file name."""
    por_nome = {}
    for d, pastas, arquivos in os.walk(b.src):
        pastas[:] = sorted(p for p in pastas if not b.no_build(os.path.join(d, p)))
        for a in arquivos:
            if a.endswith(CABECALHOS):
                p = os.path.relpath(os.path.join(d, a), b.src)
                por_nome.setdefault(a.lower(), []).append(p)
    for nome, caminhos in sorted(por_nome.items()):
        if len(caminhos) < 2:
            continue
        for p in sorted(caminhos):
            outros = ', '.join(f'src/{o}' for o in sorted(caminhos) if o != p)
            falha(falhas, f'src/{p}:1', f'the header name {os.path.basename(p)} is also {outros}: '
                                        'an include names one file; give each header a name of its own')


def verifica_caminhos(b, nome, falhas):
    """2. Each include path of the target's compilations is of its layer or one below."""
    alvo = b.alvos[nome]
    caminhos = {p for c in b.compilacoes.get(nome, []) for _, p in c.pastas}
    for c in sorted(caminhos):
        onde = alvo['includes'].get(c) or alvo['def']
        p = b.sob_src(c)
        if p is None:
            if (c == b.raiz or c.startswith(b.raiz + '/')) and not b.no_build(c):
                falha(falhas, onde, f'{nome} compiles with the include path {os.path.relpath(c, b.raiz)}, outside src/')
        elif p != '':
            r = recusa(alvo['pasta'], p, 'include', por_lista=False)
            if r:
                falha(falhas, onde, f'{nome} compiles with the include path src/{p}: {r}')


def verifica_includes(b, nome, falhas, vistos):
    """3 and 4. Each include reached from the target's compilations, resolved through their
    include paths, is of the includer's folder or a folder below it. A header outside src/
    that a file of src/ includes (one the configure or the build writes into the build
    folder, or any other that is not the system's) is read as part of that file: what it
    includes, the file includes. vistos holds the (file, include paths, the file of src/ it
    is read for) already walked."""
    alvo = b.alvos[nome]
    for c in b.compilacoes.get(nome, []):
        busca = c.busca()
        forcados = {f: opcao for opcao, f in c.forcados}
        for fonte, via in fontes_compiladas(b, [c.arquivo] + list(forcados), busca):
            p = b.sob_src(fonte)
            # What a forced include or a file of the build folder (a generated source, a
            # unity batch, a precompiled header's stub, another target's precompiled
            # header reused) brings in, the target compiles as if it included it itself.
            if (fonte in forcados or via) and p != PCH:
                r = recusa(alvo['pasta'], pasta(p), 'include', cabecalho=p) or recusa_privado(alvo['pasta'], p)
                if r and via:
                    de, linha = via
                    falha(falhas, alvo['origem'].get(c.arquivo) or alvo['def'],
                          f'{nome} compiles {os.path.relpath(de, b.raiz)}, whose line {linha} includes src/{p}: {r}')
                elif r:
                    falha(falhas, alvo['def'], f'{nome} compiles with {forcados[fonte]} src/{p}: {r}')
            anda_includes(b, fonte, busca, falhas, vistos)


def anda_includes(b, fonte, busca, falhas, vistos):
    """The includes reached from fonte, a file of src/, each judged (rules 3 and 4). An
    entry of the walk is (file, None) for a file of src/, or (file, (the file of src/ it is
    read for, the line of that file that brought it in, the header outside src/ that line
    names)) for a header outside src/: its faults are told at that line."""
    pilha = [(fonte, None)]
    while pilha:
        f, por = pilha.pop()
        if (f, busca, por) in vistos:
            continue
        vistos.add((f, busca, por))
        de = b.sob_src(f) if por is None else por[0]
        for linha, forma, inc in diretivas(f):
            # where the fault is told: the line of src/ that reaches it, and the header outside
            # src/ it goes through
            onde = f'src/{de}:{linha if por is None else por[1]}'
            atraves = '' if por is None else f', through {os.path.relpath(f, b.raiz)}:{linha}'
            if forma is None:
                falha(falhas, onde, f'an #include of a macro ({inc}{atraves}): the check cannot tell which header '
                                    'it reaches; name the header in quotes or brackets')
                continue
            r = resolve(inc, forma == '"', os.path.dirname(f), busca)
            if r is None:
                gerada = b.gerada_por_escrever(inc)
                if gerada:
                    falha(falhas, onde, f'an #include of {inc}{atraves}, which the build writes '
                                        f'({os.path.relpath(gerada, b.raiz)}) and has not written yet: what it '
                                        'includes cannot be read; run the check on a built folder as well')
                continue
            para = b.sob_src(r)
            if para is None:
                if not dentro_do_sistema(r):
                    pilha.append((r, por or (de, linha, r)))
                continue
            pilha.append((r, None))
            if de == PCH:
                motivo = f'the shared precompiled header src/{PCH} includes nothing of src/'
            else:
                motivo = (recusa(pasta(de), pasta(para), 'include', cabecalho=para, arquivo=de)
                          or recusa_dentro(de, para) or recusa_privado(pasta(de), para))
            if motivo:
                falha(falhas, onde, f'{motivo} (src/{para}{atraves})')


# --- Rule 4 by symbol ------------------------------------------------------------------

FONTES = ('.c', '.cc', '.cpp', '.cxx', '.c++', '.C')
# Options of a compile command that name its output or its dependency file: the check
# writes its own object and no dependency file.
SAIDAS = {'-o': 2, '-MF': 2, '-MT': 2, '-MQ': 2, '-c': 1, '-MD': 1, '-MMD': 1}
# nm's kinds of a symbol a file defines for the others (a weak or common one, an inline
# function or a template a header gives every file that uses it, is nobody's own).
DEFINIDOS = set('TDBRGS')


def comando_sozinho(c, fonte, objeto):
    """The compile command of c for fonte alone (one source of a unity batch, or its own),
    writing objeto; warnings off (what the build says of them is the build's), neither
    optimised nor with debugging information (quicker; a call optimised away is still
    read)."""
    args, saida, i = c.comando, [], 1
    origem = os.path.realpath(c.arquivo)
    while i < len(args):
        a = args[i]
        if a in SAIDAS:
            i += SAIDAS[a]
            continue
        if not a.startswith('-') and os.path.realpath(os.path.join(c.diretorio, a)) == origem:
            i += 1
            continue
        saida.append(a)
        i += 1
    return [args[0]] + saida + ['-w', '-O0', '-g0', '-c', fonte, '-o', objeto]


def simbolos(objeto):
    """(what the object defines for others, what it uses from others), by nm."""
    r = subprocess.run(['nm', '-P', objeto], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    definidos, usados = set(), set()
    for linha in r.stdout.splitlines():
        partes = linha.split()
        if len(partes) < 2:
            continue
        if partes[1] == 'U':
            usados.add(partes[0])
        elif partes[1] in DEFINIDOS:
            definidos.add(partes[0])
    return definidos, usados


def legivel(simbolo):
    r = subprocess.run(['c++filt', simbolo], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return r.stdout.strip() or simbolo


def linha_que_nomeia(caminho, nome):
    """The first line of the file that names the function (its name without scope or
    arguments); 1 when none does."""
    base = re.sub(r'\(.*$', '', nome).split('::')[-1].strip()
    if base:
        try:
            with open(caminho, encoding='utf-8', errors='replace') as f:
                for n, linha in enumerate(f, 1):
                    if re.search(r'(?<![A-Za-z0-9_])' + re.escape(base) + r'(?![A-Za-z0-9_])', linha):
                        return n
        except OSError:
            pass
    return 1


def objetos(c):
    """The objects the compile command of c writes (its -o)."""
    args = c.comando
    return [os.path.join(c.diretorio, args[i + 1]) for i, a in enumerate(args[:-1]) if a == '-o']


def verifica_chamadas(b, falhas):
    """4, by symbol, on a built folder. A target that compiles a file of a lower group of a
    folder with an order has that file compiled on its own (in a unity batch the calls
    between its files stay inside one object); a symbol it uses that the target's built
    objects define, and that no file of its own group or of a group below it defines, is a
    call the order forbids, whether or not the file includes the header that declares it.
    Before the build (the target's objects not written yet) nothing is read: CI runs the
    check again once built."""
    trabalhos = {}
    for nome in sorted(b.alvos):
        arquivos, objs = {}, []
        for c in b.compilacoes.get(nome, []):
            # What compiles sources of src/ (on their own or in a unity batch) defines the
            # target's own functions; the code the build writes beside them (the Qt
            # meta-objects of the classes, their signals, the resources) is the class's
            # and is not read.
            fontes = [(fonte, b.sob_src(fonte)) for fonte, _ in fontes_compiladas(b, [c.arquivo], c.busca())]
            fontes = [(fonte, p) for fonte, p in fontes if p is not None and p.endswith(FONTES)]
            if fontes:
                objs += objetos(c)
            for fonte, p in fontes:
                f, g = grupo_dentro(p)
                if f is not None and g < len(DENTRO[f]):
                    arquivos.setdefault(p, (c, fonte))
        if arquivos and objs and all(os.path.isfile(o) for o in objs):
            trabalhos[nome] = (arquivos, objs)
    if not trabalhos:
        return
    pasta_objetos = tempfile.mkdtemp(prefix='check-camadas-objetos.')
    try:
        lista = [(nome, p, c, fonte) for nome, (arquivos, _) in sorted(trabalhos.items())
                 for p, (c, fonte) in sorted(arquivos.items())]

        def compila(n_item):
            n, (nome, p, c, fonte) = n_item
            objeto = os.path.join(pasta_objetos, f'{n}.o')
            r = subprocess.run(comando_sozinho(c, fonte, objeto), cwd=c.diretorio, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
            if r.returncode != 0:
                erro = next((l for l in r.stdout.splitlines() if 'error' in l), r.stdout.strip()[:200])
                return nome, p, None, erro
            return nome, p, simbolos(objeto), None

        trabalhadores = max(1, min(3, len(os.sched_getaffinity(0))))
        with concurrent.futures.ThreadPoolExecutor(trabalhadores) as pool:
            resultados = list(pool.map(compila, enumerate(lista)))
    finally:
        shutil.rmtree(pasta_objetos, ignore_errors=True)
    lidos = {}
    for nome, p, sim, erro in resultados:
        if sim is None:
            falha(falhas, f'src/{p}:1', f'compiled on its own (to read the calls it makes), it does not compile: {erro}')
        else:
            lidos.setdefault(nome, {})[p] = sim
    for nome, arquivos in sorted(lidos.items()):
        do_alvo = set()
        for o in trabalhos[nome][1]:
            do_alvo |= simbolos(o)[0]
        for p, (_, usados) in sorted(arquivos.items()):
            f, gi = grupo_dentro(p)
            grupos = DENTRO[f]
            nome_grupo = lambda g: grupos[g][0] if g < len(grupos) else TOPO_DENTRO
            # what its own group and the groups below it define, and which file of a group
            # above it (of the lower ones compiled here) defines the rest
            baixo, acima = set(), {}
            for outro, (definidos, _) in arquivos.items():
                fo, go = grupo_dentro(outro)
                if fo == f and go <= gi:
                    baixo |= definidos
                else:
                    for d in definidos:
                        acima.setdefault(d, (outro, go))
            for sim in sorted((usados & do_alvo) - baixo):
                texto = legivel(sim)
                if sim in acima:
                    de = f'{os.path.basename(acima[sim][0])} of {nome_grupo(acima[sim][1])}'
                else:
                    de = TOPO_DENTRO
                falha(falhas, f'src/{p}:{linha_que_nomeia(os.path.join(b.src, p), texto)}',
                      f'{nome_grupo(gi)} of src/{f} call {texto} of {de} (they stand below it: see {ESTE})')


def fontes_compiladas(b, arquivos, busca):
    """The files of src/ a compilation starts from, each with the file of the build folder
    and line that brought it in (None for the compilation's own source and forced
    includes): a file outside src/ that the compilation starts from or reaches through
    such files (a unity batch includes its sources, a precompiled header's stub the
    headers it was built from, a source written into the build folder whatever it
    includes) is read for what it includes. Every file is read, whatever its name: a file
    named as the build's own ones are is no less compiled."""
    fontes, fila, vistos = [], [(u, None) for u in arquivos], set()
    while fila:
        u, via = fila.pop(0)
        if u in vistos:
            continue
        vistos.add(u)
        if b.sob_src(u) is not None:
            fontes.append((u, via))
            continue
        for linha, forma, inc in diretivas(u):
            if forma is None:
                continue
            r = resolve(inc, forma == '"', os.path.dirname(u), busca)
            if r and (b.sob_src(r) is not None or not dentro_do_sistema(r)):
                fila.append((r, (u, linha)))
    return fontes


def dentro_do_sistema(caminho):
    """Whether a file is a header of the system or of an installed library (Qt,
    GoogleTest): what it includes is not the project's to judge."""
    return caminho.startswith(('/usr/', '/opt/'))


def main(argv):
    argumentos = []
    if '--' in argv:
        argumentos = argv[argv.index('--') + 1:]
        argv = argv[:argv.index('--')]
    build = None
    if argv[:1] == ['--build'] and len(argv) >= 2:
        build, argv = argv[1], argv[2:]
    if len(argv) > 1 or (argv and argv[0].startswith('-')):
        sys.stderr.write(__doc__)
        return 2
    raiz = os.path.realpath(argv[0] if argv else os.path.join(os.path.dirname(__file__), '..'))
    if not os.path.isdir(os.path.join(raiz, 'src')):
        sys.stderr.write(f'check-camadas: no src/ in {raiz}\n')
        return 2
    temporario = None
    if build is None:
        temporario = tempfile.mkdtemp(prefix='check-camadas.')
        build = temporario
    try:
        configura(raiz, build, argumentos)
        falhas = verifica(Build(raiz, build))
    finally:
        if temporario:
            shutil.rmtree(temporario, ignore_errors=True)
    for f in falhas:
        print(f)
    if falhas:
        sys.stderr.write(f'check-camadas: dependencies that run the wrong way, headers that share a name or windows '
                         f'under the collector service '
                         f'(see the top of {ESTE})\n')
        return 1
    print('check-camadas: ok')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
